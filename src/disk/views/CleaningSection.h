#pragma once

#include "app/views/SectionView.h"
#include "disk/CleaningRecords.h"

#include <QList>

class CleaningLogTail;
class CleaningProgressPanel;
class CleaningQueueView;
class CleaningZoneCard;
class RetroButton;
class RetroText;
template <typename Key> class KeyedRowStack;

// The cleaning section, bare in its frame: status, the inventory and selection buttons, the run's queue and log,
// and one card per zone. While a cleaning runs, its progress lines turn.
class CleaningSection final : public SectionView {
    Q_OBJECT
public:
    explicit CleaningSection(ContentView& record, QWidget* parent = nullptr);

    RetroButton* analyseButton() const { return m_analyse; }
    RetroButton* cleanAllButton() const { return m_cleanAll; }
    RetroButton* selectAllButton() const { return m_selectAll; }
    RetroButton* recommendedButton() const { return m_recommended; }
    CleaningProgressPanel* progressPanel() const { return m_progress; }
    QWidget* runBlock() const { return m_runBlock; }
    CleaningQueueView* queue() const { return m_queue; }
    CleaningLogTail* logTail() const { return m_logTail; }
    RetroText* emptyZonesLine() const { return m_emptyZones; }
    QList<CleaningZoneCard*> cards() const;

protected:
    void refresh() override;
    void spin() override;

private:
    CleaningProgressPanel* m_progress;
    RetroButton* m_analyse;
    RetroButton* m_cleanAll;
    RetroButton* m_selectAll;
    RetroButton* m_recommended;
    QWidget* m_runBlock;
    CleaningQueueView* m_queue;
    CleaningLogTail* m_logTail;
    RetroText* m_emptyZones;
    KeyedRowStack<QString>* m_cards;
};
