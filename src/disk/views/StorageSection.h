#pragma once

#include "app/views/SectionView.h"

class DefragClusterMapView;
class EightiesFileTreemapView;
class RetroButton;
class RetroText;
class StorageDuplicatesView;
class RetroPicker;

// The storage section: status lines, the disk controls, the cluster map of the volumes, the treemap of the
// largest files and the same-size groups. While a scan runs, its bar line turns a spinner.
class StorageSection final : public SectionView {
    Q_OBJECT
public:
    explicit StorageSection(ContentView& record, QWidget* parent = nullptr);

protected:
    void refresh() override;
    void spin() override { refreshBar(); }

private:
    QWidget* diskControls();
    QWidget* largestFilesHeader();
    void refreshBar();

    RetroText* m_diskLine = nullptr;
    RetroText* m_statusLine = nullptr;
    RetroText* m_progressLine = nullptr;
    RetroText* m_pathLine = nullptr;
    RetroText* m_barLine = nullptr;
    RetroPicker* m_diskPicker = nullptr;
    RetroButton* m_refreshDisks = nullptr;
    RetroButton* m_duplicatesToggle = nullptr;
    RetroButton* m_scanButton = nullptr;
    RetroText* m_noClusters = nullptr;
    DefragClusterMapView* m_clusterMap = nullptr;
    RetroPicker* m_sortPicker = nullptr;
    RetroButton* m_sortDirection = nullptr;
    RetroText* m_filesPlaceholder = nullptr;
    EightiesFileTreemapView* m_treemap = nullptr;
    StorageDuplicatesView* m_duplicates = nullptr;
};
