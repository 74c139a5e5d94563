#include "disk/views/StorageSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroPicker.h"
#include "app/views/RetroRule.h"
#include "app/views/WidgetConditions.h"
#include "disk/StorageSectionTexts.h"
#include "disk/views/DefragClusterMapView.h"
#include "disk/views/EightiesFileTreemapView.h"
#include "disk/views/StorageDiskPicker.h"
#include "disk/views/StorageDuplicatesView.h"
#include "disk/views/StorageWidgets.h"
#include "platform/Localized.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double storageTitleFontSize = 19.6;
constexpr double storageLineFontSize = 18.2;
constexpr double storageToggleFontSize = 15.4;
constexpr qsizetype treemapFiles = 20;
constexpr int diskPickerWidth = 300;
constexpr int diskPickerNarrowest = 120;

// The largest files in the order the user picked; the record's own list stays largest first.
QList<StorageFileHit> sortedLargestFiles(const ContentView& record) {
    QList<StorageFileHit> files = record.storage().storageLargestFiles;
    std::stable_sort(files.begin(), files.end(), [&record](const StorageFileHit& a, const StorageFileHit& b) {
        return record.largestFileOrdering(a, b);
    });
    return files;
}

} // namespace

StorageSection::StorageSection(ContentView& record, QWidget* parent) : SectionView(record, StateArea::storage, parent) {
    const StorageState& state = record.storage();
    QVBoxLayout* items = this->items();
    addLine([] { return QStringLiteral("=== STOCKAGE / MODE TEXTE ==="); }, storageTitleFontSize)
        ->setObjectName(QStringLiteral("storageTitle"));
    RetroText* disk =
        addLine([&record] { return StorageSectionTexts::diskLine(record.selectedStorageDisk()); }, storageLineFontSize);
    disk->setObjectName(QStringLiteral("storageDiskLine"));
    disk->setTapAction([&record] { record.handleStoragePanelTap(); });
    addLine([&state] { return StorageSectionTexts::statusLine(state.storageStatus); }, storageLineFontSize)
        ->setObjectName(QStringLiteral("storageStatusLine"));
    addLine([&state] { return StorageSectionTexts::progressLine(state.storageScanProgress); }, storageLineFontSize)
        ->setObjectName(QStringLiteral("storageProgressLine"));
    RetroText* path =
        addLine([&state] { return StorageSectionTexts::pathLine(state.storageCurrentPath); }, storageLineFontSize);
    path->setObjectName(QStringLiteral("storagePathLine"));
    path->setElideMode(Qt::ElideMiddle);
    m_barLine = addLine([this] { return barText(); }, storageLineFontSize);
    m_barLine->setObjectName(QStringLiteral("storageBarLine"));
    items->addWidget(diskControls());
    items->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("CLUSTERS DISQUE:"); }, storageLineFontSize);
    RetroText* noClusters = addLine([] { return QStringLiteral("- AUCUNE DONNÉE CLUSTER"); }, storageLineFontSize);
    noClusters->setObjectName(QStringLiteral("storageNoClusters"));
    showWhen(noClusters, [&state] { return state.storageClusters.isEmpty(); });
    m_clusterMap = new DefragClusterMapView(record, this);
    showWhen(m_clusterMap, [&state] { return !state.storageClusters.isEmpty(); });
    items->addWidget(m_clusterMap);
    items->addWidget(new RetroRule(record, 0.6, this));
    items->addWidget(largestFilesHeader());
    RetroText* filesPlaceholder =
        addLine([this] { return largestFilesPlaceholder().value_or(QString()); }, storageLineFontSize);
    filesPlaceholder->setObjectName(QStringLiteral("storageFilesPlaceholder"));
    showWhen(filesPlaceholder, [this] { return largestFilesPlaceholder().has_value(); });
    m_treemap = new EightiesFileTreemapView(record, this);
    showWhen(m_treemap, [this] { return !largestFilesPlaceholder().has_value(); });
    m_treemap->setOnOpen([&record](const QString& path) { record.revealInFinder(path); });
    items->addWidget(m_treemap);
    items->addWidget(new RetroRule(record, 0.6, this));
    addLine([] { return QStringLiteral("DOUBLONS DÉTECTÉS:"); }, storageLineFontSize);
    items->addWidget(new StorageDuplicatesView(record, this));
}

QWidget* StorageSection::diskControls() {
    ContentView& record = this->record();
    const StorageState& state = record.storage();
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("storageDiskControls"));
    QHBoxLayout* layout = bareRow(row, 8);
    addRowLabel(QStringLiteral("DISQUE:"), layout);
    m_diskPicker = new RetroPicker(record, diskPickerWidth, row);
    // The row is wider than the panel of the smallest window: the picker gives way, the buttons keep their labels.
    m_diskPicker->setNarrowest(diskPickerNarrowest);
    m_diskPicker->setObjectName(QStringLiteral("storageDiskPicker"));
    m_diskPicker->setAccessibleName(QStringLiteral("Disque"));
    connect(m_diskPicker, &RetroPicker::tagPicked, this,
            [&record](const QString& id) { record.selectStorageDisk(id); });
    // A selection changed mid-scan would make the result lines name the wrong volume.
    enableWhen(m_diskPicker, [&state] { return !state.isScanningStorage; });
    layout->addWidget(m_diskPicker, 0, Qt::AlignVCenter);
    auto* refreshDisks = storageButton(
        record, [] { return QStringLiteral("Actualiser disques"); }, RetroButton::Style::bordered, storageLineFontSize,
        row, QStringLiteral("storageRefreshDisks"));
    connect(refreshDisks, &QAbstractButton::clicked, this, [&record] { record.refreshStorageDisks(); });
    enableWhen(refreshDisks, [&state] { return !state.isScanningStorage; });
    layout->addWidget(refreshDisks, 0, Qt::AlignVCenter);
    auto* duplicatesToggle = storageButton(
        record, [&state] { return StorageSectionTexts::duplicatesToggle(state.storageFindDuplicates); },
        RetroButton::Style::plain, storageToggleFontSize, row, QStringLiteral("storageDuplicatesToggle"));
    connect(duplicatesToggle, &QAbstractButton::clicked, this,
            [&record] { record.setStorageFindDuplicates(!record.storage().storageFindDuplicates); });
    layout->addWidget(duplicatesToggle, 0, Qt::AlignVCenter);
    auto* scanButton = storageButton(
        record, [&state] { return StorageSectionTexts::scanButton(state.isScanningStorage); },
        RetroButton::Style::prominent, storageLineFontSize, row, QStringLiteral("storageScanButton"));
    connect(scanButton, &QAbstractButton::clicked, this, [&record] { record.refreshStorageDataAction(); });
    enableWhen(scanButton, [&state] { return !state.isScanningStorage && state.selectedStorageDiskID.has_value(); });
    layout->addWidget(scanButton, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* StorageSection::largestFilesHeader() {
    ContentView& record = this->record();
    const StorageState& state = record.storage();
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("storageFilesHeader"));
    QHBoxLayout* layout = bareRow(row, 8);
    addRowLabel(QStringLiteral("PLUS GROS FICHIERS:"), layout);
    m_sortPicker = new RetroPicker(record, 120, row);
    m_sortPicker->setObjectName(QStringLiteral("storageSortPicker"));
    m_sortPicker->setAccessibleName(QStringLiteral("Tri"));
    QList<std::pair<QString, QString>> modes;
    for (StorageSortMode mode : StorageSortModes::all) {
        const QString raw = StorageSortModes::rawValue(mode);
        modes.append({Localized::text(QStringLiteral("storage.sort.") + raw), raw});
    }
    m_sortPicker->setRows(modes);
    connect(m_sortPicker, &RetroPicker::tagPicked, this, [&record](const QString& raw) {
        const auto mode = StorageSortModes::fromRawValue(raw);
        if (mode)
            record.setStorageSort(*mode, record.storage().storageSortAscending);
    });
    layout->addWidget(m_sortPicker, 0, Qt::AlignVCenter);
    auto* direction = storageButton(
        record, [&state] { return StorageSectionTexts::sortDirectionButton(state.storageSortAscending); },
        RetroButton::Style::bordered, storageLineFontSize, row, QStringLiteral("storageSortDirection"));
    connect(direction, &QAbstractButton::clicked, this, [&record] {
        const StorageState& state = record.storage();
        record.setStorageSort(state.storageSortMode, !state.storageSortAscending);
    });
    layout->addWidget(direction, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// A label of a row keeps its whole text; only outside text gives way.
void StorageSection::addRowLabel(const QString& text, QHBoxLayout* row) {
    RetroText* label = addLine([text] { return text; }, storageLineFontSize, 0.9, row);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->setAlignment(label, Qt::AlignVCenter);
}

void StorageSection::refresh() {
    ContentView& record = this->record();
    const StorageState& state = record.storage();
    const bool scanning = state.isScanningStorage;
    setSpinning(scanning);

    m_diskPicker->setRows(storageDiskPickerOptions(record, [](const StorageDisk& disk) { return disk.name; }));
    m_diskPicker->selectTag(state.selectedStorageDiskID);

    m_clusterMap->setClusters(state.storageClusters);
    m_clusterMap->setScanning(scanning);
    m_clusterMap->setProgress(state.storageClusterProgress);

    m_sortPicker->selectTag(StorageSortModes::rawValue(state.storageSortMode));
    const bool placeholder = largestFilesPlaceholder().has_value();
    m_treemap->setFiles(
        placeholder ? QList<StorageFileHit>{}
                    : sortedLargestFiles(record).first(std::min(treemapFiles, state.storageLargestFiles.size())));
    SectionView::refresh();
}

std::optional<QString> StorageSection::largestFilesPlaceholder() const {
    const StorageState& state = record().storage();
    return StorageSectionTexts::largestFilesPlaceholder(state.isScanningStorage, state.storageLargestFiles.isEmpty());
}

QString StorageSection::barText() const {
    const StorageState& state = record().storage();
    const std::optional<QString> spinner =
        state.isScanningStorage ? std::optional(ContentView::spinnerGlyph(record().platform().now())) : std::nullopt;
    return StorageSectionTexts::barLine(state.storageScanProgress, spinner);
}
