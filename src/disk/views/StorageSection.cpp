// The storage section: status lines, the disk controls, the cluster map of the volumes, the treemap of the
// largest files and the same-size groups.
#include "app/views/SectionViews.h"

#include "app/ContentView.h"
#include "app/views/RecordWatch.h"
#include "app/views/RetroRule.h"
#include "app/views/SectionFrame.h"
#include "disk/StorageSectionTexts.h"
#include "disk/views/DefragClusterMapView.h"
#include "disk/views/EightiesFileTreemapView.h"
#include "disk/views/StorageDiskPicker.h"
#include "disk/views/StorageDuplicatesView.h"
#include "disk/views/StorageWidgets.h"
#include "platform/Localized.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double titleFontSize = 19.6;
constexpr double lineFontSize = 18.2;
constexpr double toggleFontSize = 15.4;
constexpr int spinnerRedrawMs = 100;
constexpr qsizetype treemapFiles = 20;

// The largest files in the order the user picked; the record's own list stays largest first.
QList<StorageFileHit> sortedLargestFiles(const ContentView& record) {
    QList<StorageFileHit> files = record.storage().storageLargestFiles;
    std::stable_sort(files.begin(), files.end(), [&record](const StorageFileHit& a, const StorageFileHit& b) {
        return record.largestFileOrdering(a, b);
    });
    return files;
}

// Keeps the section's items in step with the record.
class StorageSectionView final : public QObject {
public:
    StorageSectionView(ContentView& record, SectionFrame& frame) : QObject(&frame), m_record(record) {
        QVBoxLayout* items = frame.items();
        items->addWidget(line(frame, QStringLiteral("storageTitle"), titleFontSize, Qt::ElideRight,
                              QStringLiteral("=== STOCKAGE / MODE TEXTE ===")));
        m_diskLine = line(frame, QStringLiteral("storageDiskLine"), lineFontSize, Qt::ElideRight);
        m_diskLine->setTapAction([&record] { record.handleStoragePanelTap(); });
        items->addWidget(m_diskLine);
        m_statusLine = line(frame, QStringLiteral("storageStatusLine"), lineFontSize, Qt::ElideRight);
        items->addWidget(m_statusLine);
        m_progressLine = line(frame, QStringLiteral("storageProgressLine"), lineFontSize, Qt::ElideRight);
        items->addWidget(m_progressLine);
        m_pathLine = line(frame, QStringLiteral("storagePathLine"), lineFontSize, Qt::ElideMiddle);
        items->addWidget(m_pathLine);
        m_barLine = line(frame, QStringLiteral("storageBarLine"), lineFontSize, Qt::ElideRight);
        items->addWidget(m_barLine);
        items->addWidget(diskControls(frame));
        items->addWidget(new RetroRule(record, 0.6, &frame));
        items->addWidget(line(frame, QString(), lineFontSize, Qt::ElideRight, QStringLiteral("CLUSTERS DISQUE:")));
        m_noClusters = line(frame, QStringLiteral("storageNoClusters"), lineFontSize, Qt::ElideRight,
                            QStringLiteral("- AUCUNE DONNÉE CLUSTER"));
        items->addWidget(m_noClusters);
        m_clusterMap = new DefragClusterMapView(record, &frame);
        items->addWidget(m_clusterMap);
        items->addWidget(new RetroRule(record, 0.6, &frame));
        items->addWidget(largestFilesHeader(frame));
        m_filesPlaceholder = line(frame, QStringLiteral("storageFilesPlaceholder"), lineFontSize, Qt::ElideRight);
        items->addWidget(m_filesPlaceholder);
        m_treemap = new EightiesFileTreemapView(record, &frame);
        m_treemap->setOnOpen([&record](const QString& path) { record.revealInFinder(path); });
        items->addWidget(m_treemap);
        items->addWidget(new RetroRule(record, 0.6, &frame));
        items->addWidget(line(frame, QString(), lineFontSize, Qt::ElideRight, QStringLiteral("DOUBLONS DÉTECTÉS:")));
        m_duplicates = new StorageDuplicatesView(record, &frame);
        items->addWidget(m_duplicates);

        m_spinner.setInterval(spinnerRedrawMs);
        connect(&m_spinner, &QTimer::timeout, this, [this] { refreshBar(); });
        onAreasChanged(record, this, StateArea::storage, [this] { refresh(); });
        onAreasChanged(record, this, StateArea::settings, [&frame] { frame.update(); });
        refresh();
    }

private:
    StorageTextLine* line(QWidget& parent, const QString& name, double size, Qt::TextElideMode elide,
                          const QString& text = QString()) {
        return namedStorageLine(m_record, parent, name, size, elide, text);
    }

    // A label of a row keeps its whole text; only outside text gives way.
    StorageTextLine* label(QWidget& parent, const QString& text) {
        StorageTextLine* made = line(parent, QString(), lineFontSize, Qt::ElideRight, text);
        made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return made;
    }

    RetroButton* button(QWidget& parent, const QString& name, RetroButton::Style look, double size) {
        auto* made = storageButton(m_record, look, size, &parent);
        made->setObjectName(name);
        return made;
    }

    QWidget* diskControls(QWidget& parent) {
        auto* row = new QWidget(&parent);
        row->setObjectName(QStringLiteral("storageDiskControls"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(label(*row, QStringLiteral("DISQUE:")), 0, Qt::AlignVCenter);
        m_diskPicker = new StoragePicker(m_record, 300, row);
        m_diskPicker->setObjectName(QStringLiteral("storageDiskPicker"));
        m_diskPicker->setAccessibleName(QStringLiteral("Disque"));
        connect(m_diskPicker, &QComboBox::activated, this,
                [this](int index) { m_record.selectStorageDisk(m_diskPicker->itemData(index).toString()); });
        layout->addWidget(m_diskPicker, 0, Qt::AlignVCenter);
        m_refreshDisks =
            button(*row, QStringLiteral("storageRefreshDisks"), RetroButton::Style::bordered, lineFontSize);
        m_refreshDisks->setText(QStringLiteral("Actualiser disques"));
        connect(m_refreshDisks, &QAbstractButton::clicked, this, [this] { m_record.refreshStorageDisks(); });
        layout->addWidget(m_refreshDisks, 0, Qt::AlignVCenter);
        m_duplicatesToggle =
            button(*row, QStringLiteral("storageDuplicatesToggle"), RetroButton::Style::plain, toggleFontSize);
        connect(m_duplicatesToggle, &QAbstractButton::clicked, this,
                [this] { m_record.setStorageFindDuplicates(!m_record.storage().storageFindDuplicates); });
        layout->addWidget(m_duplicatesToggle, 0, Qt::AlignVCenter);
        m_scanButton = button(*row, QStringLiteral("storageScanButton"), RetroButton::Style::prominent, lineFontSize);
        connect(m_scanButton, &QAbstractButton::clicked, this, [this] { m_record.refreshStorageDataAction(); });
        layout->addWidget(m_scanButton, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        return row;
    }

    QWidget* largestFilesHeader(QWidget& parent) {
        auto* row = new QWidget(&parent);
        row->setObjectName(QStringLiteral("storageFilesHeader"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(label(*row, QStringLiteral("PLUS GROS FICHIERS:")), 0, Qt::AlignVCenter);
        m_sortPicker = new StoragePicker(m_record, 120, row);
        m_sortPicker->setObjectName(QStringLiteral("storageSortPicker"));
        m_sortPicker->setAccessibleName(QStringLiteral("Tri"));
        QList<std::pair<QString, QString>> modes;
        for (StorageSortMode mode : StorageSortModes::all) {
            const QString raw = StorageSortModes::rawValue(mode);
            modes.append({Localized::text(QStringLiteral("storage.sort.") + raw), raw});
        }
        m_sortPicker->setRows(modes);
        connect(m_sortPicker, &QComboBox::activated, this, [this](int index) {
            const auto mode = StorageSortModes::fromRawValue(m_sortPicker->itemData(index).toString());
            if (mode)
                m_record.setStorageSort(*mode, m_record.storage().storageSortAscending);
        });
        layout->addWidget(m_sortPicker, 0, Qt::AlignVCenter);
        m_sortDirection =
            button(*row, QStringLiteral("storageSortDirection"), RetroButton::Style::bordered, lineFontSize);
        connect(m_sortDirection, &QAbstractButton::clicked, this, [this] {
            const StorageState& state = m_record.storage();
            m_record.setStorageSort(state.storageSortMode, !state.storageSortAscending);
        });
        layout->addWidget(m_sortDirection, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        return row;
    }

    void refresh() {
        const StorageState& state = m_record.storage();
        const bool scanning = state.isScanningStorage;
        m_diskLine->setText(StorageSectionTexts::diskLine(m_record.selectedStorageDisk()));
        m_statusLine->setText(StorageSectionTexts::statusLine(state.storageStatus));
        m_progressLine->setText(StorageSectionTexts::progressLine(state.storageScanProgress));
        m_pathLine->setText(StorageSectionTexts::pathLine(state.storageCurrentPath));
        if (scanning != m_spinner.isActive()) {
            if (scanning)
                m_spinner.start();
            else
                m_spinner.stop();
        }
        refreshBar();

        m_diskPicker->setRows(storageDiskPickerOptions(m_record, [](const StorageDisk& disk) { return disk.name; }));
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
                        : sortedLargestFiles(m_record).first(std::min(treemapFiles, state.storageLargestFiles.size())));
        m_duplicates->refresh();
    }

    void refreshBar() {
        const StorageState& state = m_record.storage();
        const std::optional<QString> spinner = state.isScanningStorage
                                                   ? std::optional(ContentView::spinnerGlyph(m_record.platform().now()))
                                                   : std::nullopt;
        m_barLine->setText(StorageSectionTexts::barLine(state.storageScanProgress, spinner));
    }

    ContentView& m_record;
    StorageTextLine* m_diskLine = nullptr;
    StorageTextLine* m_statusLine = nullptr;
    StorageTextLine* m_progressLine = nullptr;
    StorageTextLine* m_pathLine = nullptr;
    StorageTextLine* m_barLine = nullptr;
    StoragePicker* m_diskPicker = nullptr;
    RetroButton* m_refreshDisks = nullptr;
    RetroButton* m_duplicatesToggle = nullptr;
    RetroButton* m_scanButton = nullptr;
    StorageTextLine* m_noClusters = nullptr;
    DefragClusterMapView* m_clusterMap = nullptr;
    StoragePicker* m_sortPicker = nullptr;
    RetroButton* m_sortDirection = nullptr;
    StorageTextLine* m_filesPlaceholder = nullptr;
    EightiesFileTreemapView* m_treemap = nullptr;
    StorageDuplicatesView* m_duplicates = nullptr;
    QTimer m_spinner;
};

} // namespace

void buildStorageSection(ContentView& record, SectionFrame& frame) {
    new StorageSectionView(record, frame);
}
