#include "disk/views/StorageSection.h"

#include "app/ContentView.h"
#include "app/views/BareLayout.h"
#include "app/views/RetroPicker.h"
#include "app/views/RetroRule.h"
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

RetroText* storageLine(ContentView& record, QWidget& parent, const QString& name, const QString& text = QString(),
                       Qt::TextElideMode elide = Qt::ElideRight) {
    return namedStorageLine(record, parent, name, storageLineFontSize, elide, text);
}

// A label of a row keeps its whole text; only outside text gives way.
RetroText* storageRowLabel(ContentView& record, QWidget& parent, const QString& text) {
    RetroText* made = storageLine(record, parent, QString(), text);
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return made;
}

} // namespace

StorageSection::StorageSection(ContentView& record, QWidget* parent) : SectionView(record, StateArea::storage, parent) {
    QVBoxLayout* items = this->items();
    items->addWidget(namedStorageLine(record, *this, QStringLiteral("storageTitle"), storageTitleFontSize,
                                      Qt::ElideRight, QStringLiteral("=== STOCKAGE / MODE TEXTE ===")));
    m_diskLine = storageLine(record, *this, QStringLiteral("storageDiskLine"));
    m_diskLine->setTapAction([&record] { record.handleStoragePanelTap(); });
    items->addWidget(m_diskLine);
    m_statusLine = storageLine(record, *this, QStringLiteral("storageStatusLine"));
    items->addWidget(m_statusLine);
    m_progressLine = storageLine(record, *this, QStringLiteral("storageProgressLine"));
    items->addWidget(m_progressLine);
    m_pathLine = storageLine(record, *this, QStringLiteral("storagePathLine"), QString(), Qt::ElideMiddle);
    items->addWidget(m_pathLine);
    m_barLine = storageLine(record, *this, QStringLiteral("storageBarLine"));
    items->addWidget(m_barLine);
    items->addWidget(diskControls());
    items->addWidget(new RetroRule(record, 0.6, this));
    items->addWidget(storageLine(record, *this, QString(), QStringLiteral("CLUSTERS DISQUE:")));
    m_noClusters =
        storageLine(record, *this, QStringLiteral("storageNoClusters"), QStringLiteral("- AUCUNE DONNÉE CLUSTER"));
    items->addWidget(m_noClusters);
    m_clusterMap = new DefragClusterMapView(record, this);
    items->addWidget(m_clusterMap);
    items->addWidget(new RetroRule(record, 0.6, this));
    items->addWidget(largestFilesHeader());
    m_filesPlaceholder = storageLine(record, *this, QStringLiteral("storageFilesPlaceholder"));
    items->addWidget(m_filesPlaceholder);
    m_treemap = new EightiesFileTreemapView(record, this);
    m_treemap->setOnOpen([&record](const QString& path) { record.revealInFinder(path); });
    items->addWidget(m_treemap);
    items->addWidget(new RetroRule(record, 0.6, this));
    items->addWidget(storageLine(record, *this, QString(), QStringLiteral("DOUBLONS DÉTECTÉS:")));
    m_duplicates = new StorageDuplicatesView(record, this);
    items->addWidget(m_duplicates);
}

QWidget* StorageSection::diskControls() {
    ContentView& record = this->record();
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("storageDiskControls"));
    QHBoxLayout* layout = bareRow(row, 8);
    layout->addWidget(storageRowLabel(record, *row, QStringLiteral("DISQUE:")), 0, Qt::AlignVCenter);
    m_diskPicker = new RetroPicker(record, diskPickerWidth, row);
    // The row is wider than the panel of the smallest window: the picker gives way, the buttons keep their labels.
    m_diskPicker->setNarrowest(diskPickerNarrowest);
    m_diskPicker->setObjectName(QStringLiteral("storageDiskPicker"));
    m_diskPicker->setAccessibleName(QStringLiteral("Disque"));
    connect(m_diskPicker, &RetroPicker::tagPicked, this,
            [&record](const QString& id) { record.selectStorageDisk(id); });
    layout->addWidget(m_diskPicker, 0, Qt::AlignVCenter);
    m_refreshDisks = storageButton(record, RetroButton::Style::bordered, storageLineFontSize, row,
                                   QStringLiteral("storageRefreshDisks"));
    m_refreshDisks->setText(QStringLiteral("Actualiser disques"));
    connect(m_refreshDisks, &QAbstractButton::clicked, this, [&record] { record.refreshStorageDisks(); });
    layout->addWidget(m_refreshDisks, 0, Qt::AlignVCenter);
    m_duplicatesToggle = storageButton(record, RetroButton::Style::plain, storageToggleFontSize, row,
                                       QStringLiteral("storageDuplicatesToggle"));
    connect(m_duplicatesToggle, &QAbstractButton::clicked, this,
            [&record] { record.setStorageFindDuplicates(!record.storage().storageFindDuplicates); });
    layout->addWidget(m_duplicatesToggle, 0, Qt::AlignVCenter);
    m_scanButton = storageButton(record, RetroButton::Style::prominent, storageLineFontSize, row,
                                 QStringLiteral("storageScanButton"));
    connect(m_scanButton, &QAbstractButton::clicked, this, [&record] { record.refreshStorageDataAction(); });
    layout->addWidget(m_scanButton, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* StorageSection::largestFilesHeader() {
    ContentView& record = this->record();
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("storageFilesHeader"));
    QHBoxLayout* layout = bareRow(row, 8);
    layout->addWidget(storageRowLabel(record, *row, QStringLiteral("PLUS GROS FICHIERS:")), 0, Qt::AlignVCenter);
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
    m_sortDirection = storageButton(record, RetroButton::Style::bordered, storageLineFontSize, row,
                                    QStringLiteral("storageSortDirection"));
    connect(m_sortDirection, &QAbstractButton::clicked, this, [&record] {
        const StorageState& state = record.storage();
        record.setStorageSort(state.storageSortMode, !state.storageSortAscending);
    });
    layout->addWidget(m_sortDirection, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

void StorageSection::refresh() {
    ContentView& record = this->record();
    const StorageState& state = record.storage();
    const bool scanning = state.isScanningStorage;
    m_diskLine->setText(StorageSectionTexts::diskLine(record.selectedStorageDisk()));
    m_statusLine->setText(StorageSectionTexts::statusLine(state.storageStatus));
    m_progressLine->setText(StorageSectionTexts::progressLine(state.storageScanProgress));
    m_pathLine->setText(StorageSectionTexts::pathLine(state.storageCurrentPath));
    setSpinning(scanning);
    refreshBar();

    m_diskPicker->setRows(storageDiskPickerOptions(record, [](const StorageDisk& disk) { return disk.name; }));
    m_diskPicker->selectTag(state.selectedStorageDiskID);
    // A selection changed mid-scan would make the result lines name the wrong volume.
    m_diskPicker->setEnabled(!scanning);
    m_refreshDisks->setEnabled(!scanning);
    m_duplicatesToggle->setText(StorageSectionTexts::duplicatesToggle(state.storageFindDuplicates));
    m_scanButton->setText(StorageSectionTexts::scanButton(scanning));
    m_scanButton->setEnabled(!scanning && state.selectedStorageDiskID.has_value());

    m_noClusters->setVisible(state.storageClusters.isEmpty());
    m_clusterMap->setVisible(!state.storageClusters.isEmpty());
    m_clusterMap->setClusters(state.storageClusters);
    m_clusterMap->setScanning(scanning);
    m_clusterMap->setProgress(state.storageClusterProgress);

    m_sortPicker->selectTag(StorageSortModes::rawValue(state.storageSortMode));
    m_sortDirection->setText(StorageSectionTexts::sortDirectionButton(state.storageSortAscending));
    const std::optional<QString> placeholder =
        StorageSectionTexts::largestFilesPlaceholder(scanning, state.storageLargestFiles.isEmpty());
    m_filesPlaceholder->setVisible(placeholder.has_value());
    m_filesPlaceholder->setText(placeholder.value_or(QString()));
    m_treemap->setVisible(!placeholder);
    m_treemap->setFiles(
        placeholder ? QList<StorageFileHit>{}
                    : sortedLargestFiles(record).first(std::min(treemapFiles, state.storageLargestFiles.size())));
    m_duplicates->refresh();
    SectionView::refresh();
}

void StorageSection::refreshBar() {
    const StorageState& state = record().storage();
    const std::optional<QString> spinner =
        state.isScanningStorage ? std::optional(ContentView::spinnerGlyph(record().platform().now())) : std::nullopt;
    m_barLine->setText(StorageSectionTexts::barLine(state.storageScanProgress, spinner));
}
