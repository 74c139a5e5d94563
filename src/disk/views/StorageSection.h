#pragma once

#include "app/views/SectionView.h"

#include <optional>

class DefragClusterMapView;
class EightiesFileTreemapView;
class QHBoxLayout;
class RetroPicker;
class RetroText;

// The storage section: status lines, the disk controls, the cluster map of the volumes, the treemap of the
// largest files and the same-size groups. While a scan runs, its bar line turns a spinner.
class StorageSection final : public SectionView {
    Q_OBJECT
public:
    explicit StorageSection(ContentView& record, QWidget* parent = nullptr);

protected:
    void refresh() override;
    void spin() override { m_barLine->refresh(); }

private:
    QWidget* diskControls();
    QWidget* largestFilesHeader();
    void addRowLabel(const QString& text, QHBoxLayout* row);
    // What stands in place of the treemap, if anything.
    std::optional<QString> largestFilesPlaceholder() const;
    // The bar, with the spinner turning in it while a scan runs.
    QString barText() const;

    RetroText* m_barLine = nullptr;
    RetroPicker* m_diskPicker = nullptr;
    DefragClusterMapView* m_clusterMap = nullptr;
    RetroPicker* m_sortPicker = nullptr;
    EightiesFileTreemapView* m_treemap = nullptr;
};
