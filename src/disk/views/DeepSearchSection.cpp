#include "disk/views/DeepSearchSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/FramedBox.h"
#include "app/views/RetroPicker.h"
#include "app/views/RetroRule.h"
#include "app/views/RetroStyle.h"
#include "disk/views/DeepSearchWidgets.h"
#include "disk/views/MalwareRadarView.h"
#include "disk/views/StorageDiskPicker.h"
#include "disk/views/StorageWidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double deepSearchTitleSize = 16.8;
constexpr double deepSearchLineSize = 15.4;
constexpr double deepSearchSmallSize = 14;
constexpr double deepSearchListSize = 18.2;
constexpr qint64 deepSearchBarWidth = 28;
const QColor deepSearchModeYellow(255, 204, 0);

QString deepSearchPercent(double progress) {
    return QString::number(qint64(std::trunc(progress * 100))) + QLatin1Char('%');
}

// A panel of the section: a framed box whose lines stack 6 apart.
FramedBox* deepSearchPanel(ContentView& record, QWidget& parent, QVBoxLayout*& lines) {
    auto* box = new FramedBox(record, 0.55, 1, &parent);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lines = new QVBoxLayout(box);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(6);
    return box;
}

} // namespace

DeepSearchSection::DeepSearchSection(ContentView& record, QWidget* parent)
    : SectionView(record, StateArea::deepSearch | StateArea::storage, parent) {
    QVBoxLayout* items = this->items();
    items->setSpacing(12);
    auto* banner = new DeepSearchBanner(record, this);
    banner->setObjectName(QStringLiteral("deepSearchBanner"));
    items->addWidget(banner);
    items->addWidget(panels());
    m_radar = new MalwareRadarView(record, this);
    m_radar->setObjectName(QStringLiteral("deepSearchRadar"));
    items->addWidget(m_radar);
    items->addWidget(new RetroRule(record, 0.6, this));
    items->addWidget(namedStorageLine(record, *this, QStringLiteral("deepSearchFindingsTitle"), deepSearchListSize,
                                      Qt::ElideRight, QStringLiteral("=== FICHIERS SUSPECTS ===")));
    m_placeholder = namedStorageLine(record, *this, QStringLiteral("deepSearchFindingsPlaceholder"), deepSearchListSize,
                                     Qt::ElideRight);
    items->addWidget(m_placeholder);
}

QWidget* DeepSearchSection::panels() {
    auto* row = new QWidget(this);
    QHBoxLayout* layout = bareRow(row, 12);
    layout->addWidget(controlPanel(*row), 1, Qt::AlignTop);
    layout->addWidget(methodPanel(*row), 1, Qt::AlignTop);
    return row;
}

QWidget* DeepSearchSection::controlPanel(QWidget& parent) {
    ContentView& record = this->record();
    QVBoxLayout* lines = nullptr;
    FramedBox* box = deepSearchPanel(record, parent, lines);
    box->setObjectName(QStringLiteral("deepSearchPanel"));
    const auto line = [&](const QString& name, double size = deepSearchLineSize,
                          Qt::TextElideMode elide = Qt::ElideRight) {
        return namedStorageLine(record, *box, name, size, elide);
    };
    lines->addWidget(namedStorageLine(record, *box, QString(), deepSearchTitleSize, Qt::ElideRight,
                                      QStringLiteral("=== RECHERCHE APPROFONDIE ===")));
    m_status = line(QStringLiteral("deepSearchStatus"));
    m_status->setMaxLines(0); // the result count comes last: it must always show
    m_progress = line(QStringLiteral("deepSearchProgress"));
    m_disk = line(QStringLiteral("deepSearchDisk"));
    m_mount = line(QStringLiteral("deepSearchMount"), deepSearchSmallSize, Qt::ElideMiddle);
    m_path = line(QStringLiteral("deepSearchPath"), deepSearchLineSize, Qt::ElideMiddle);
    m_count = line(QStringLiteral("deepSearchCount"));
    m_bar = line(QStringLiteral("deepSearchBar"));
    for (RetroText* text : {m_status, m_progress, m_disk, m_mount, m_path, m_count, m_bar})
        lines->addWidget(text);
    lines->addWidget(diskControls(*box));
    m_textRow = new DeepSearchTextRow(record, box);
    lines->addWidget(m_textRow);
    lines->addSpacing(4);
    lines->addWidget(startRow(*box));
    return box;
}

QWidget* DeepSearchSection::diskControls(QWidget& parent) {
    ContentView& record = this->record();
    auto* row = new QWidget(&parent);
    QHBoxLayout* layout = bareRow(row, 8);
    m_picker = new RetroPicker(record, 260, row);
    m_picker->setObjectName(QStringLiteral("deepSearchDiskPicker"));
    m_picker->setAccessibleName(QStringLiteral("Disque"));
    m_picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_picker->setNarrowest(80);
    m_picker->setMaximumWidth(QWIDGETSIZE_MAX);
    connect(m_picker, &RetroPicker::tagPicked, this, [&record](const QString& id) { record.selectMalwareDisk(id); });
    layout->addWidget(m_picker, 1, Qt::AlignVCenter);
    m_refreshDisks = storageButton(record, RetroButton::Style::bordered, RetroStyle::windowFontSize, row,
                                   QStringLiteral("deepSearchRefreshDisks"));
    m_refreshDisks->setText(QStringLiteral("Rafraîchir disques"));
    connect(m_refreshDisks, &QAbstractButton::clicked, this, [&record] { record.refreshStorageDisks(); });
    layout->addWidget(m_refreshDisks, 0, Qt::AlignVCenter);
    return row;
}

QWidget* DeepSearchSection::startRow(QWidget& parent) {
    ContentView& record = this->record();
    auto* row = new QWidget(&parent);
    QHBoxLayout* layout = bareRow(row, 8);
    m_start = storageButton(record, RetroButton::Style::prominent, RetroStyle::windowFontSize, row,
                            QStringLiteral("deepSearchStartButton"));
    connect(m_start, &QAbstractButton::clicked, this, [&record] { record.refreshMalwareDataAction(); });
    layout->addWidget(m_start, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* DeepSearchSection::methodPanel(QWidget& parent) {
    ContentView& record = this->record();
    QVBoxLayout* lines = nullptr;
    FramedBox* box = deepSearchPanel(record, parent, lines);
    box->setObjectName(QStringLiteral("deepSearchMethodPanel"));
    lines->addWidget(namedStorageLine(record, *box, QString(), deepSearchTitleSize, Qt::ElideRight,
                                      QStringLiteral("=== MÉTHODE DE SCAN ===")));
    for (const QString& text :
         {QStringLiteral("• Parcours complet du volume ciblé"), QStringLiteral("• Heuristiques noms/chemins sensibles"),
          QStringLiteral("• Hashing ciblé de fichiers exécutables/scripts"),
          QStringLiteral("• Radar = fichiers suspects détectés")})
        lines->addWidget(namedStorageLine(record, *box, QString(), deepSearchSmallSize, Qt::ElideRight, text));
    m_mode = namedStorageLine(record, *box, QStringLiteral("deepSearchMode"), deepSearchSmallSize, Qt::ElideRight);
    lines->addWidget(m_mode);
    lines->addStretch(1);
    return box;
}

void DeepSearchSection::refresh() {
    ContentView& record = this->record();
    const DeepSearchState& state = record.deepSearch();
    const bool scanning = state.isScanningMalware;
    const std::optional<StorageDisk> disk = record.selectedMalwareDisk();
    m_status->setText(QStringLiteral("STATUT........: ") + state.malwareStatus);
    m_progress->setText(QStringLiteral("PROGRESSION...: ") + deepSearchPercent(state.malwareScanProgress));
    m_disk->setText(QStringLiteral("DISQUE CIBLÉ..: ") + (disk ? disk->name : QStringLiteral("Aucun")));
    m_mount->setText(QStringLiteral("POINT MONTAGE.: ") + (disk ? disk->path : QStringLiteral("-")));
    m_path->setText(QStringLiteral("CHEMIN LU.....: ") + state.malwareCurrentPath);
    m_count->setText(QStringLiteral("FICHIERS TROUVÉS: ") + QString::number(state.malwareFindings.size()));
    setSpinning(scanning);
    refreshBar();

    m_picker->setRows(storageDiskPickerOptions(
        record, [](const StorageDisk& disk) { return disk.name + QStringLiteral(" • ") + disk.path; }));
    m_picker->selectTag(state.selectedMalwareDiskID);
    m_picker->setEnabled(!scanning);
    m_refreshDisks->setEnabled(!scanning);
    m_textRow->refresh();
    m_start->setText(scanning ? QStringLiteral("SCAN EN COURS...") : QStringLiteral("▶ LANCER RECHERCHE"));
    m_start->setEnabled(!scanning && disk.has_value());
    m_mode->setText(scanning ? QStringLiteral("MODE: ANALYSE TEMPS RÉEL") : QStringLiteral("MODE: IDLE"));
    m_mode->setTint(scanning ? 0.9 : 0.75, scanning ? std::optional(deepSearchModeYellow) : std::nullopt);

    m_radar->setActive(scanning);
    m_radar->setProgress(state.malwareScanProgress);
    m_radar->setFindings(state.malwareFindings, state.detectionPulseByID);
    refreshFindings(state);
    SectionView::refresh();
}

void DeepSearchSection::refreshFindings(const DeepSearchState& state) {
    const QList<MalwareFinding>& findings = state.malwareFindings;
    if (state.isScanningMalware && findings.isEmpty())
        m_placeholder->setText(QStringLiteral("- ANALYSE EN COURS... AUCUN FICHIER SUSPECT POUR L'INSTANT"));
    else
        m_placeholder->setText(QStringLiteral("- AUCUN FICHIER SUSPECT DÉTECTÉ"));
    m_placeholder->setVisible(findings.isEmpty());
    // Rows already shown stay; a list that only grew gets the new rows at its end.
    bool prefix = m_rows.size() <= findings.size();
    for (qsizetype i = 0; prefix && i < m_rows.size(); ++i)
        prefix = m_rows[i]->finding().id == findings[i].id;
    if (!prefix) {
        qDeleteAll(m_rows);
        m_rows.clear();
    }
    for (qsizetype i = m_rows.size(); i < findings.size(); ++i) {
        auto* row = new DeepSearchFindingRow(record(), findings[i], this);
        row->setObjectName(QStringLiteral("deepSearchFindingRow"));
        items()->addWidget(row);
        m_rows.append(row);
    }
    for (DeepSearchFindingRow* row : std::as_const(m_rows))
        row->refreshScore();
}

void DeepSearchSection::refreshBar() {
    const DeepSearchState& state = record().deepSearch();
    const QString bar = ContentView::asciiBar(deepSearchBarWidth, state.malwareScanProgress);
    const QString spinner =
        state.isScanningMalware ? ContentView::spinnerGlyph(record().platform().now()) : QStringLiteral(" ");
    m_bar->setText(QStringLiteral("BAR...........: [") + bar + spinner + QLatin1Char(']'));
}
