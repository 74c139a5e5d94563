#pragma once

#include "app/views/SectionView.h"

class MalwareRadarView;
class RetroPicker;
class RetroText;

// The deep search section: banner, the control and method panels, the radar and the findings, stacked 12 apart.
// While a search runs, its bar line turns a spinner.
class DeepSearchSection final : public SectionView {
    Q_OBJECT
public:
    explicit DeepSearchSection(ContentView& record, QWidget* parent = nullptr);

protected:
    void refresh() override;
    void spin() override { m_bar->refresh(); }

private:
    QWidget* panels();
    QWidget* controlPanel(QWidget& parent);
    QWidget* diskControls(QWidget& parent);
    QWidget* startRow(QWidget& parent);
    QWidget* methodPanel(QWidget& parent);
    QWidget* findingRow(const QUuid& id, QWidget* parent);
    // The bar, with the spinner turning in it while a search runs.
    QString barText() const;

    RetroText* m_bar = nullptr;
    RetroPicker* m_picker = nullptr;
    MalwareRadarView* m_radar = nullptr;
    qsizetype m_lastBuiltAt = 0; // where the last finding row built stands in the list
};
