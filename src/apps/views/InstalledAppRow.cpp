#include "apps/views/InstalledAppRow.h"

#include "app/ContentView.h"
#include "app/views/RetroButton.h"
#include "app/views/RetroStyle.h"
#include "app/views/RetroText.h"
#include "platform/ByteCountFormat.h"

#include <QHBoxLayout>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double wholeSweepSeconds = 0.85;
constexpr double bytesPerGigabyte = 1073741824.0; // 2^30

// Where each user-perceived character of `text` ends, so a cut never splits an accent or a surrogate pair.
QList<qsizetype> characterEnds(const QString& text) {
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ends.append(finder.position());
    return ends;
}

qint64 clampedBytes(double bytes) {
    if (std::isnan(bytes) || bytes <= 0)
        return 0;
    if (bytes >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(bytes);
}

} // namespace

InstalledAppRow::InstalledAppRow(ContentView& record, InstalledApp app, QWidget* parent)
    : SeparatedRow(record, parent), m_app(std::move(app)) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_selectionBox = new RetroButton(
        record, [this] { return appSelectionMark(isSelected()); }, RetroButton::Style::plain, this);
    m_selectionBox->setFontSize(16.8);
    connect(m_selectionBox, &QAbstractButton::clicked, this, [this] { m_record.toggleAppSelection(m_app); });
    m_name = new RetroText(
        record, [this] { return shreddedAppName(m_app.name, isShredding(), m_shownSweep); }, 16.8, 0.9, this);
    m_name->setColourSource(
        [this] { return isShredding() ? RetroStyle::alert() : RetroStyle::withOpacity(m_record.themeColor(), 0.9); });
    const bool canRemove = m_app.canRemove;
    QString removableText = canRemove ? QStringLiteral("SÉLECTIONNABLE") : QStringLiteral("PROTEGEE");
    auto* removable = new RetroText(
        record, [removableText] { return removableText; }, 14, 0.9, this);
    removable->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a long name gives way, not this
    header->addWidget(m_selectionBox, 0, Qt::AlignVCenter);
    header->addWidget(m_name, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(removable, 0, Qt::AlignVCenter);
    lines()->addLayout(header);

    // The row's application does not change: its size and place are spelled once.
    QString sizeAndPlace = QStringLiteral("  TAILLE: ") + formatAppSize(m_app.sizeGB) +
                           QStringLiteral(" | EMPLACEMENT: ") + m_app.locationHint;
    lines()->addWidget(new RetroText(
        record, [sizeAndPlace] { return sizeAndPlace; }, 15.4, 0.75, this));
    m_residuals = new RetroText(
        record, [this] { return QStringLiteral("  RESIDUELS: ") + residualText(m_record.apps(), m_app.id); }, 15.4, 0.9,
        this);
    m_residuals->setShownWhen([this] { return isSelected(); });
    lines()->addWidget(m_residuals);
    m_scan = new RetroText(
        record, [this] { return scanLineText(); }, 15.4, 0.9, this);
    m_scan->setShownWhen([this] { return isSelected(); });
    lines()->addWidget(m_scan);

    m_sweepTimer.setInterval(16);
    connect(&m_sweepTimer, &QTimer::timeout, this, [this] { followShreddingSweep(); });
    // The live scan line turns its spinner ten times a second while the scan runs.
    m_scanTimer.setInterval(100);
    connect(&m_scanTimer, &QTimer::timeout, m_scan, &RetroText::refresh);
}

bool InstalledAppRow::isSelected() const {
    return m_record.apps().selectedAppIDs.contains(m_app.id);
}

bool InstalledAppRow::isShredding() const {
    return m_record.apps().shreddingAppIDs.contains(m_app.id);
}

void InstalledAppRow::refresh() {
    const AppsState& apps = m_record.apps();
    const bool shredding = isShredding();
    if (shredding) {
        const double recorded = apps.shreddingSweepByID.value(m_app.id, 1.0);
        m_targetSweep = std::isnan(recorded) ? 1.0 : std::clamp(recorded, 0.0, 1.0);
        if (!m_wasShredding)
            m_shownSweep = 1.0; // a sweep always starts from the whole name
        if (m_targetSweep >= m_shownSweep) {
            m_shownSweep = m_targetSweep;
            m_sweepTimer.stop();
        } else if (!m_sweepTimer.isActive()) {
            m_sweepClock.start();
            m_sweepTimer.start();
        }
    } else {
        m_sweepTimer.stop();
        m_shownSweep = 1.0;
    }
    m_wasShredding = shredding;

    const bool scanning = apps.loadingFilesForAppIDs.contains(m_app.id);
    if (scanning && !m_scanTimer.isActive())
        m_scanTimer.start();
    else if (!scanning)
        m_scanTimer.stop();
}

void InstalledAppRow::followShreddingSweep() {
    const double elapsed = double(m_sweepClock.restart()) / 1000.0;
    m_shownSweep = std::max(m_targetSweep, m_shownSweep - elapsed / wholeSweepSeconds);
    if (m_shownSweep <= m_targetSweep)
        m_sweepTimer.stop();
    m_name->refresh();
}

QString InstalledAppRow::scanLineText() const {
    const AppsState& apps = m_record.apps();
    const double progress = apps.fileScanProgressByAppID.value(m_app.id, 0.0);
    if (apps.loadingFilesForAppIDs.contains(m_app.id))
        return residualScanLine(progress, ContentView::spinnerGlyph(m_record.platform().now()));
    return residualScanLine(progress, std::nullopt);
}

QString InstalledAppRow::appSelectionMark(bool selected) {
    return selected ? QStringLiteral("[X]") : QStringLiteral("[ ]");
}

QString InstalledAppRow::shreddedAppName(const QString& name, bool shredding, double sweep) {
    QString upper = name.toUpper();
    if (!shredding || upper.isEmpty())
        return upper;
    const double kept = std::isnan(sweep) ? 1.0 : std::clamp(sweep, 0.0, 1.0);
    const QList<qsizetype> ends = characterEnds(upper);
    const auto count = std::min<qsizetype>(qsizetype(kept * double(ends.size())), ends.size());
    if (count == 0)
        return QStringLiteral("▒▒▒");
    return upper.left(ends[count - 1]) + QLatin1Char('_');
}

QString InstalledAppRow::formatAppSize(double gigabytes) {
    return ByteCountFormat::file(clampedBytes(gigabytes * bytesPerGigabyte));
}

QString InstalledAppRow::residualText(const AppsState& apps, const QUuid& id) {
    const QList<AppFileEntry> files = apps.selectedAppFilesByID.value(id);
    if (files.isEmpty())
        return apps.loadingFilesForAppIDs.contains(id) ? QStringLiteral("ANALYSE EN COURS...")
                                                       : QStringLiteral("AUCUN DETECTE");
    qint64 count = 0;
    quint64 bytes = 0;
    for (const AppFileEntry& file : files) {
        if (!file.isResidual)
            continue;
        ++count;
        bytes = file.sizeBytes > std::numeric_limits<quint64>::max() - bytes ? std::numeric_limits<quint64>::max()
                                                                             : bytes + file.sizeBytes;
    }
    const qint64 shownBytes =
        bytes > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(bytes);
    return QString::number(count) + QStringLiteral(" | TAILLE: ") + ByteCountFormat::file(shownBytes);
}

QString InstalledAppRow::residualScanLine(double progress, const std::optional<QString>& spinner) {
    const double shown = std::isnan(progress) ? 1.0 : std::clamp(progress, 0.0, 1.0);
    const auto percent = qint64(shown * 100); // the fraction is dropped: 0.999 reads 99 %
    return QStringLiteral("  SCAN RESIDU......: [") + ContentView::asciiBar(30, progress) +
           spinner.value_or(QStringLiteral(" ")) + QStringLiteral("] ") + QString::number(percent) + QLatin1Char('%');
}
