#pragma once

#include "app/views/SectionView.h"

#include <QList>

class DeepSearchFindingRow;
class DeepSearchTextRow;
class MalwareRadarView;
class RetroButton;
class RetroText;
class RetroPicker;
struct DeepSearchState;

// The deep search section: banner, the control and method panels, the radar and the findings, stacked 12 apart.
// While a search runs, its bar line turns a spinner.
class DeepSearchSection final : public SectionView {
    Q_OBJECT
public:
    explicit DeepSearchSection(ContentView& record, QWidget* parent = nullptr);

protected:
    void refresh() override;
    void spin() override { refreshBar(); }

private:
    QWidget* panels();
    QWidget* controlPanel(QWidget& parent);
    QWidget* diskControls(QWidget& parent);
    QWidget* startRow(QWidget& parent);
    QWidget* methodPanel(QWidget& parent);
    void refreshFindings(const DeepSearchState& state);
    void refreshBar();

    RetroText* m_status = nullptr;
    RetroText* m_progress = nullptr;
    RetroText* m_disk = nullptr;
    RetroText* m_mount = nullptr;
    RetroText* m_path = nullptr;
    RetroText* m_count = nullptr;
    RetroText* m_bar = nullptr;
    RetroPicker* m_picker = nullptr;
    RetroButton* m_refreshDisks = nullptr;
    DeepSearchTextRow* m_textRow = nullptr;
    RetroButton* m_start = nullptr;
    RetroText* m_mode = nullptr;
    MalwareRadarView* m_radar = nullptr;
    RetroText* m_placeholder = nullptr;
    QList<DeepSearchFindingRow*> m_rows;
};
