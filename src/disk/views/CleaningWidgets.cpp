/*
 * Draws the parts of the cleaning page: live progress lines, run queue, log box and zone cards.
 * They share one ContentView by reference, which must outlive them, and fetch its cleaning state
 * whenever they paint, are measured or are asked for a text. The progress panel and the queue
 * paint their own text, so sizeHint() and paintEvent() must agree on fonts and spacing. The log
 * box and the cards are made of text lines and buttons fed by functions, and a card finds its zone
 * again by kind on each call.
 */
#include "disk/views/CleaningWidgets.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroCss.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "app/views/WidgetConditions.h"
#include "disk/CleaningTexts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Used for both the queue's height and its painting; the two must keep the same value or the last
// lines would be cut off.
constexpr int queueLineSpacing = 10;
constexpr int logLineSpacing = 2;
constexpr int logTailHeight = 140;
constexpr double logFontSize = 12.6;

// Measures and cuts the text with the font the painter has at that moment, so the caller sets the
// font first. A text wider than the area ends in an ellipsis.
void drawLine(QPainter& painter, const QRect& area, const QString& text) {
    // One line whatever the text holds: a line feed in a file name shows as a blank.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     RetroText::laidOut(text, painter.font(), area.width(), 1, Qt::ElideRight).front());
}

} // namespace

CleaningProgressPanel::CleaningProgressPanel(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString CleaningProgressPanel::processingText() const {
    return CleaningTexts::processingLine(m_record.cleaning(), m_record.platform().now());
}

QString CleaningProgressPanel::pathText() const {
    return CleaningTexts::activePathLine(m_record.cleaning().cleaningCurrentPath, m_record.platform().now());
}

// Must use the font sizes of paintEvent(). The vertical policy is fixed, so the panel gets just
// this height, and a larger font in the painting alone would cut off the second line.
QSize CleaningProgressPanel::sizeHint() const {
    const QFontMetrics first(RetroStyle::font(15.4));
    const QFontMetrics second(RetroStyle::font(14));
    return {std::max(first.horizontalAdvance(processingText()), second.horizontalAdvance(pathText())),
            first.height() + second.height()};
}

void CleaningProgressPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor accent = m_record.themeColor();
    painter.setFont(RetroStyle::font(15.4));
    const int firstHeight = painter.fontMetrics().height();
    painter.setPen(RetroStyle::withOpacity(accent, 0.9));
    drawLine(painter, QRect(0, 0, width(), firstHeight), processingText());
    painter.setFont(RetroStyle::font(14));
    painter.setPen(RetroStyle::withOpacity(accent, 0.75));
    // The second line starts where the first one's height ends, and its own height is measured
    // after the font change.
    drawLine(painter, QRect(0, firstHeight, width(), painter.fontMetrics().height()), pathText());
}

CleaningQueueView::CleaningQueueView(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFont(RetroStyle::font(14));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QStringList CleaningQueueView::lines() const {
    QStringList lines;
    const CleaningState& state = m_record.cleaning();
    for (const CleaningTarget& zone : CleaningTexts::queuedZones(state))
        lines << CleaningTexts::queueLine(zone, CleaningTexts::queuedState(state, zone.kind));
    return lines;
}

QSize CleaningQueueView::sizeHint() const {
    const qsizetype count = CleaningTexts::queuedZones(m_record.cleaning()).size();
    const int lineHeight = QFontMetrics(font()).height();
    // There is one gap fewer than there are lines: three zones at a line height of 17 need 3 * 17
    // + 2 * 10 = 71. An empty queue is handled apart, as the formula would give -10.
    return {0, count == 0 ? 0 : int(count) * lineHeight + int(count - 1) * queueLineSpacing};
}

QColor CleaningQueueView::stateColour(CleaningRunState state) {
    switch (state) {
    case CleaningRunState::pending:
        return QColor(255, 204, 0);
    case CleaningRunState::running:
        return QColor(50, 173, 230);
    case CleaningRunState::done:
        return QColor(52, 199, 89);
    case CleaningRunState::skipped:
        return QColor(142, 142, 147);
    }
    // Reached just for a value outside the four enumerators. With no default case in the switch, a
    // compiler can still warn when a new state is not handled.
    return Qt::gray;
}

void CleaningQueueView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const CleaningState& state = m_record.cleaning();
    const int lineHeight = QFontMetrics(font()).height();
    int top = 0;
    for (const CleaningTarget& zone : CleaningTexts::queuedZones(state)) {
        const CleaningRunState runState = CleaningTexts::queuedState(state, zone.kind);
        painter.setPen(RetroStyle::withOpacity(stateColour(runState), 0.9));
        drawLine(painter, QRect(0, top, width(), lineHeight), CleaningTexts::queueLine(zone, runState));
        // With a line height of 17 the lines start at 0, 27 and 54, and the third ends at 71, the
        // height that sizeHint() gives for three zones.
        top += lineHeight + queueLineSpacing;
    }
}

CleaningLogTail::CleaningLogTail(ContentView& record, QWidget* parent) : QWidget(parent), m_record(record) {
    setFixedHeight(logTailHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    // Leaves one pixel free on each side, where paintEvent() draws the frame; children paint over
    // their parent and would otherwise cover it.
    layout->setContentsMargins(1, 1, 1, 1);
    auto* scroll = m_scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    // The lines stand at their own height in a column, so the column is as tall as the tail and the box scrolls
    // through it; the stretch under them keeps a short tail at the top.
    auto* content = new QWidget(scroll);
    QVBoxLayout* column = bareColumn(content, logLineSpacing);
    column->setContentsMargins(6, 4, 6, 4);
    // The labels are made once, one for each possible line of the tail, and never added or removed
    // later. Each one reads the entry at its position; value() gives an empty string past the end
    // of a shorter tail, and the condition hides that label.
    for (int position = 0; position < CleaningTexts::logTailLines; ++position) {
        RetroText* line = addLine(
            column, record, [this, position] { return lines().value(position); }, logFontSize);
        showWhen(line, [this, position] { return position < lines().size(); });
    }
    column->addStretch(1);
    scroll->setWidget(content);
    // setWidget() switches the content's background fill on; the box stays black through it.
    content->setAutoFillBackground(false);
    layout->addWidget(scroll);
    // Gives the scroll bar its first style. It needs m_scroll to be set, and the colour field
    // starts as an invalid QColor, so it differs from a valid theme colour and the style is
    // applied.
    refresh();
}

QStringList CleaningLogTail::lines() const {
    return CleaningTexts::logTail(m_record.cleaning().cleaningDeletedFilesLog);
}

void CleaningLogTail::refresh() {
    // The style sheet is set again just when the theme has changed, since Qt has to restyle the
    // widget each time.
    if (m_record.themeColor() != m_scrollBarColour) {
        m_scrollBarColour = m_record.themeColor();
        m_scroll->verticalScrollBar()->setStyleSheet(RetroCss::scrollBar(m_scrollBarColour));
    }
}

void CleaningLogTail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen border(RetroStyle::withOpacity(m_record.themeColor(), 0.25));
    border.setWidthF(1);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    // The half-pixel inset puts the one-pixel pen on whole pixels: at a width of 200 the sides run
    // at 0.5 and 199.5 and cover the first and the last pixel column.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

CleaningZoneCard::CleaningZoneCard(ContentView& record, CleaningTargetKind kind, QWidget* parent)
    : QWidget(parent), m_record(record), m_kind(kind) {
    setObjectName(CleaningTargetKinds::rawValue(kind));
    // As tall as its lines need at its width: a fixed height would hold the path to one line.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(4);
    addLine(
        layout, record, [this] { return CleaningTexts::cardTitle(target()); }, 16.8);
    addLine(
        layout, record, [this] { return CleaningTexts::cardSelection(target(), isSelected()); }, 15.4);
    addLine(
        layout, record, [this] { return CleaningTexts::cardSize(target()); }, 15.4);
    // A path that needs more than two lines is cut in its middle, so its start and its end both stay.
    RetroText* path = addLine(
        layout, record, [this] { return CleaningTexts::cardPath(target()); }, 14, 0.72);
    path->setElideMode(Qt::ElideMiddle);
    path->setMaxLines(2);
    addLine(
        layout, record, [this] { return CleaningTexts::cardNote(target()); }, 14, 0.72);

    m_toggle = new RetroButton(
        record, [this] { return CleaningTexts::toggleButton(isSelected()); }, RetroButton::Style::bordered, this);
    m_toggle->setObjectName(QStringLiteral("toggle"));
    m_clean = new RetroButton(
        record, [] { return QStringLiteral("Nettoyer"); }, RetroButton::Style::bordered, this);
    m_clean->setObjectName(QStringLiteral("clean"));
    enableWhen(m_toggle, [&record] { return CleaningTexts::controls(record.cleaning()).toggleZone; });
    enableWhen(m_clean, [this] { return CleaningTexts::controls(m_record.cleaning()).cleanZone(target()); });
    layout->addLayout(buttonRow({m_toggle, m_clean}));
    // Both handlers call target() at the moment of the click, so the record gets the zone as it
    // stands in the current inventory, not as it was when the card was built.
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { m_record.toggleCleaningSelection(target()); });
    connect(m_clean, &QAbstractButton::clicked, this, [this] { m_record.cleanZoneAction(target()); });
}

// Returns a copy of the first inventory entry with this card's kind. If the inventory no longer
// has one, the caller gets an otherwise empty target of the same kind, so the text functions and
// conditions always have something to read.
CleaningTarget CleaningZoneCard::target() const {
    for (const CleaningTarget& target : m_record.cleaning().cleaningTargets) {
        if (target.kind == m_kind)
            return target;
    }
    return CleaningTarget{m_kind, {}, {}, {}, 0};
}

bool CleaningZoneCard::isSelected() const {
    return m_record.cleaning().cleaningSelectedKinds.contains(m_kind);
}

void CleaningZoneCard::paintEvent(QPaintEvent*) {
    // A one-pixel rule on the card's last row. It lies within the bottom margin of 3, so the
    // buttons don't cover it.
    QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), RetroStyle::withOpacity(m_record.themeColor(), 0.2));
}
