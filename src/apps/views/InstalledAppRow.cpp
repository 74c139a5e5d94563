/*
 * Draws one application row by hand and handles the clicks on its tick box. readRecord turns the
 * shared record into the strings the row keeps and tells whether they differ, so a refresh that
 * changes nothing costs no repaint. Between refreshes two timers move the text: one runs the
 * shredded name down to the recorded sweep, the other turns the spinner of the scan line.
 * Painting, hit testing and size hints share the cached measures, and a click changes the record,
 * not the row's own state, which follows when the record is next read.
 */
#include "apps/views/InstalledAppRow.h"

#include "app/ContentView.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "platform/ByteCountFormat.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double wholeSweepSeconds = 0.85;
constexpr double bytesPerGigabyte = 1073741824.0; // 2^30
constexpr double nameFontSize = 16.8;             // the name and the tick box
constexpr double tagFontSize = 14;
constexpr double detailFontSize = 15.4;

// Where each user-perceived character of `text` ends, so a cut never splits an accent or a surrogate pair.
QList<qsizetype> characterEnds(const QString& text) {
    // The finder starts at 0, so the first boundary it reports is the end of the first character,
    // and the size of the list is the number of characters.
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ends.append(finder.position());
    return ends;
}

// Converting a double outside the range of qint64 is undefined behaviour, so the bounds come
// first. The largest qint64 becomes 2^63 as a double, one more than fits, which is why the test
// includes equality.
qint64 clampedBytes(double bytes) {
    if (std::isnan(bytes) || bytes <= 0)
        return 0;
    if (bytes >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(bytes);
}

} // namespace

InstalledAppRow::InstalledAppRow(ContentView& record, InstalledApp app, QWidget* parent)
    : SeparatedRow(record, parent), m_app(std::move(app)), m_nameFont(RetroStyle::font(nameFontSize)),
      m_tagFont(RetroStyle::font(tagFontSize)), m_detailFont(RetroStyle::font(detailFontSize)) {
    // The pointing hand shows over the tick box only.
    setMouseTracking(true);
    // The row's application does not change: its name, its tag, its size and place are spelled once.
    m_upperName = shreddedAppName(m_app.name, false, 1.0);
    m_tag = m_app.canRemove ? QStringLiteral("SÉLECTIONNABLE") : QStringLiteral("PROTEGEE");
    m_sizeAndPlace = QStringLiteral("  TAILLE: ") + formatAppSize(m_app.sizeGB) + QStringLiteral(" | EMPLACEMENT: ") +
                     m_app.locationHint;

    m_sweepTimer.setInterval(16);
    connect(&m_sweepTimer, &QTimer::timeout, this, [this] { followShreddingSweep(); });
    // The live scan line turns its spinner ten times a second while the scan runs.
    m_scanTimer.setInterval(100);
    connect(&m_scanTimer, &QTimer::timeout, this, [this] {
        // The scan line is drawn only on a ticked row; the timer keeps running so that the spinner
        // is live as soon as the row is ticked.
        if (!m_selected)
            return;
        QString scan = scanLineText();
        if (scan == m_scan)
            return;
        m_scan = std::move(scan);
        update();
    });
    // Comes last because it needs the capitalised name and may start the timers set up above.
    readRecord();
}

void InstalledAppRow::refresh() {
    // Taken before readRecord overwrites it.
    const bool wasSelected = m_selected;
    if (!readRecord())
        return;
    if (m_selected != wasSelected) {
        // A negative width makes measures() measure again at its next call.
        m_measures.boxWidth = -1; // another mark
        updateGeometry();         // two lines more or less
    }
    update();
}

// Works out the new state in locals, compares it with the members, and only then stores it; the
// sweep and the timers are adjusted on the way, whatever the result.
bool InstalledAppRow::readRecord() {
    const AppsState& apps = m_record.apps();
    const bool shredding = apps.shreddingAppIDs.contains(m_app.id);
    if (shredding) {
        // A missing or NaN sweep counts as 1.0, the whole name.
        const double recorded = apps.shreddingSweepByID.value(m_app.id, 1.0);
        m_targetSweep = std::isnan(recorded) ? 1.0 : std::clamp(recorded, 0.0, 1.0);
        // m_shredding still holds the previous state here, so this is true only on the reading
        // that finds the shredding begun.
        if (!m_shredding)
            m_shownSweep = 1.0; // a sweep always starts from the whole name
        // The animation only runs downwards: a target at or above the drawn value is taken at
        // once.
        if (m_targetSweep >= m_shownSweep) {
            m_shownSweep = m_targetSweep;
            m_sweepTimer.stop();
        } else if (!m_sweepTimer.isActive()) {
            // The clock starts only with an idle timer; restarting it during a sweep would lose
            // the time since the last tick.
            m_sweepClock.start();
            m_sweepTimer.start();
        }
    } else {
        m_sweepTimer.stop();
        m_shownSweep = 1.0;
    }

    const bool scanning = apps.loadingFilesForAppIDs.contains(m_app.id);
    if (scanning && !m_scanTimer.isActive())
        m_scanTimer.start();
    else if (!scanning)
        m_scanTimer.stop();

    const bool selected = apps.selectedAppIDs.contains(m_app.id);
    QString name = shredding ? shreddedAppName(m_app.name, true, m_shownSweep) : m_upperName;
    QString residuals = selected ? QStringLiteral("  RESIDUELS: ") + residualText(apps, m_app.id) : QString();
    QString scan = selected ? scanLineText() : QString();
    const bool changed = selected != m_selected || shredding != m_shredding || name != m_nameText ||
                         residuals != m_residuals || scan != m_scan;
    m_selected = selected;
    m_shredding = shredding;
    m_nameText = std::move(name);
    m_residuals = std::move(residuals);
    m_scan = std::move(scan);
    return changed;
}

void InstalledAppRow::followShreddingSweep() {
    const double elapsed = double(m_sweepClock.restart()) / 1000.0;
    // Uses the time really elapsed, so late ticks do not slow the sweep: 16 ms takes off about
    // 0.019, and going from 1.0 to 0.5 lasts 0.425 s. The maximum keeps it from passing the
    // target.
    m_shownSweep = std::max(m_targetSweep, m_shownSweep - elapsed / wholeSweepSeconds);
    if (m_shownSweep <= m_targetSweep)
        m_sweepTimer.stop();
    QString name = shreddedAppName(m_app.name, m_shredding, m_shownSweep);
    // Many ticks leave the same number of characters, and those need no repaint.
    if (name == m_nameText)
        return;
    m_nameText = std::move(name);
    update();
}

QString InstalledAppRow::scanLineText() const {
    const AppsState& apps = m_record.apps();
    const double progress = apps.fileScanProgressByAppID.value(m_app.id, 0.0);
    if (apps.loadingFilesForAppIDs.contains(m_app.id))
        return residualScanLine(progress, ContentView::spinnerGlyph(m_record.platform().now()));
    return residualScanLine(progress, std::nullopt);
}

QColor InstalledAppRow::nameColour() const {
    return m_shredding ? RetroStyle::alert() : RetroStyle::withOpacity(m_record.themeColor(), 0.9);
}

const InstalledAppRow::Measures& InstalledAppRow::measures() const {
    // Filled on first use from a const method, hence the mutable member. Only the mark can change
    // afterwards, and refresh() resets the width for it.
    if (m_measures.boxWidth >= 0)
        return m_measures;
    m_measures.boxWidth = naturalWidth(m_nameFont, selectionMark()); // the tick box is drawn in the name's font
    m_measures.tagWidth = naturalWidth(m_tagFont, m_tag);
    m_measures.nameHeight = QFontMetrics(m_nameFont).height();
    m_measures.tagHeight = QFontMetrics(m_tagFont).height();
    m_measures.headerHeight = std::max(m_measures.nameHeight, m_measures.tagHeight);
    m_measures.detailHeight = QFontMetrics(m_detailFont).height();
    return m_measures;
}

int InstalledAppRow::naturalWidth(const QFont& font, const QString& text) const {
    // Advances are fractional: rounded down, a text would come a pixel short and be shortened needlessly.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(RetroText::onOneLine(text)))) + 1;
}

// Used for drawing, clicks and the cursor alike, so the three agree. The box is centred in the
// header, whose height is that of the taller of name and tag.
QRect InstalledAppRow::selectionBoxArea() const {
    const Measures& measured = measures();
    return {0, padding + (measured.headerHeight - measured.nameHeight) / 2, measured.boxWidth, measured.nameHeight};
}

QList<InstalledAppRow::ShownText> InstalledAppRow::shownTexts() const {
    const QColor theme = m_record.themeColor();
    const Measures& measured = measures();
    const int width = this->width();
    QList<ShownText> texts;
    const auto add = [&texts](const QString& text, const QRect& area, const QFont& font, const QColor& colour) {
        // Limited to one line, so the first entry is the whole of what is drawn, with its end
        // elided when the area is too narrow.
        const QString drawn = RetroText::laidOut(text, font, area.width(), 1, Qt::ElideRight).front();
        texts.append({text, drawn, area, font, colour});
    };

    // The header: the tick box, the name, and the tag against the right edge; a long name gives way to the tag.
    const int header = measured.headerHeight;
    const QRect tag(width - measured.tagWidth, padding + (header - measured.tagHeight) / 2, measured.tagWidth,
                    measured.tagHeight);
    const int nameLeft = measured.boxWidth + lineSpacing;
    // Zero when the row is too narrow for box and tag, as a negative width would make an invalid
    // area.
    const int nameRoom = std::max(0, tag.left() - lineSpacing - nameLeft);
    // The area is no wider than the name itself, so it covers the text and not the gap before the
    // tag.
    add(m_nameText,
        QRect(nameLeft, padding + (header - measured.nameHeight) / 2,
              std::min(naturalWidth(m_nameFont, m_nameText), nameRoom), measured.nameHeight),
        m_nameFont, nameColour());
    add(m_tag, tag, m_tagFont, RetroStyle::withOpacity(theme, 0.9));

    int top = padding + header + lineSpacing;
    add(m_sizeAndPlace, QRect(0, top, width, measured.detailHeight), m_detailFont,
        RetroStyle::withOpacity(theme, 0.75));
    if (m_selected) {
        for (const QString* line : {&m_residuals, &m_scan}) {
            // Moves down before each line, because top still stands at the size and place line.
            top += measured.detailHeight + lineSpacing;
            add(*line, QRect(0, top, width, measured.detailHeight), m_detailFont, RetroStyle::withOpacity(theme, 0.9));
        }
    }
    return texts;
}

QSize InstalledAppRow::sizeHint() const {
    // As wide as the list makes it, whatever its texts: measuring them would shape the texts of every row, and
    // only the rows on screen are drawn.
    return minimumSizeHint();
}

QSize InstalledAppRow::minimumSizeHint() const {
    const Measures& measured = measures();
    // Size and place are always there; ticking adds the residual line and the scan line, the two
    // that shownTexts() appends.
    const int details = m_selected ? 3 : 1;
    return {measured.boxWidth + 2 * lineSpacing + measured.tagWidth,
            2 * padding + measured.headerHeight + details * (lineSpacing + measured.detailHeight)};
}

void InstalledAppRow::paintEvent(QPaintEvent* event) {
    // The base class paints first and is done before a second painter opens on the same widget.
    SeparatedRow::paintEvent(event);
    QPainter painter(this);
    const QRect box = selectionBoxArea();
    if (box.intersects(event->rect())) {
        painter.setFont(m_nameFont);
        painter.setPen(RetroStyle::withOpacity(m_record.themeColor(), 0.9));
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, selectionMark());
    }
    for (const ShownText& text : shownTexts()) {
        if (!text.area.intersects(event->rect()))
            continue;
        painter.setFont(text.font);
        painter.setPen(text.colour);
        painter.drawText(text.area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text.drawn);
    }
}

void InstalledAppRow::mousePressEvent(QMouseEvent* event) {
    // A press on the box is not passed on; it is remembered so that the release can be matched
    // with it.
    m_pressedOnBox = event->button() == Qt::LeftButton && selectionBoxArea().contains(event->position().toPoint());
    if (!m_pressedOnBox)
        SeparatedRow::mousePressEvent(event); // elsewhere the row lets the panel see the press
}

void InstalledAppRow::mouseReleaseEvent(QMouseEvent* event) {
    // The exchange stands first so that any release clears the flag, even one of another button or
    // outside the box.
    const bool clicked = std::exchange(m_pressedOnBox, false) && event->button() == Qt::LeftButton &&
                         selectionBoxArea().contains(event->position().toPoint());
    if (clicked)
        m_record.toggleAppSelection(m_app);
    else
        SeparatedRow::mouseReleaseEvent(event);
}

void InstalledAppRow::mouseMoveEvent(QMouseEvent* event) {
    const bool overBox = selectionBoxArea().contains(event->position().toPoint());
    // setCursor sets this attribute and unsetCursor clears it, so it serves as the memory of the
    // last state and the cursor is touched only when the edge of the box is crossed.
    if (overBox != testAttribute(Qt::WA_SetCursor)) {
        if (overBox)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    SeparatedRow::mouseMoveEvent(event);
}

QString InstalledAppRow::appSelectionMark(bool selected) {
    return selected ? QStringLiteral("[X]") : QStringLiteral("[ ]");
}

QString InstalledAppRow::shreddedAppName(const QString& name, bool shredding, double sweep) {
    QString upper = name.toUpper();
    if (!shredding || upper.isEmpty())
        return upper;
    const double kept = std::isnan(sweep) ? 1.0 : std::clamp(sweep, 0.0, 1.0);
    // Counted on the capitals, since capitalising can lengthen a text: "ß" becomes "SS".
    const QList<qsizetype> ends = characterEnds(upper);
    // The fraction is dropped: six characters at 0.5 keep three, at 0.1 none. At 1.0 all six stay
    // and only the cursor is added.
    const auto count = std::min<qsizetype>(qsizetype(kept * double(ends.size())), ends.size());
    if (count == 0)
        return QStringLiteral("▒▒▒");
    return upper.left(ends[count - 1]) + QLatin1Char('_');
}

QString InstalledAppRow::formatAppSize(double gigabytes) {
    // 1.5 becomes 1610612736 bytes; a NaN or negative size is shown as 0 bytes.
    return ByteCountFormat::file(clampedBytes(gigabytes * bytesPerGigabyte));
}

QString InstalledAppRow::residualText(const AppsState& apps, const QUuid& id) {
    const QList<AppFileEntry> files = apps.selectedAppFilesByID.value(id);
    // No entries means either a scan still running or nothing found. A list holding only
    // non-residual files passes this test and reads as a count of 0.
    if (files.isEmpty())
        return apps.loadingFilesForAppIDs.contains(id) ? QStringLiteral("ANALYSE EN COURS...")
                                                       : QStringLiteral("AUCUN DETECTE");
    qint64 count = 0;
    quint64 bytes = 0;
    for (const AppFileEntry& file : files) {
        if (!file.isResidual)
            continue;
        ++count;
        // Stops at the largest quint64 instead of wrapping round. The room left is compared before
        // adding, as the sum itself could already have overflowed.
        bytes = file.sizeBytes > std::numeric_limits<quint64>::max() - bytes ? std::numeric_limits<quint64>::max()
                                                                             : bytes + file.sizeBytes;
    }
    // The formatter is given a signed count, so a larger total is cut to the largest qint64.
    const qint64 shownBytes =
        bytes > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(bytes);
    return QString::number(count) + QStringLiteral(" | TAILLE: ") + ByteCountFormat::file(shownBytes);
}

QString InstalledAppRow::residualScanLine(double progress, const std::optional<QString>& spinner) {
    // NaN reads as 100 %, and values outside 0 to 1 are brought to the nearest end.
    const double shown = std::isnan(progress) ? 1.0 : std::clamp(progress, 0.0, 1.0);
    const auto percent = qint64(shown * 100); // the fraction is dropped: 0.999 reads 99 %
    return QStringLiteral("  SCAN RESIDU......: [") + ContentView::asciiBar(30, progress) +
           spinner.value_or(QStringLiteral(" ")) + QStringLiteral("] ") + QString::number(percent) + QLatin1Char('%');
}
