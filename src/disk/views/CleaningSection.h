#pragma once

#include "disk/CleaningRecords.h"

#include <QList>
#include <QObject>

class RetroButton;
class CleaningLogTail;
class CleaningProgressPanel;
class CleaningQueueView;
class CleaningTextLine;
class CleaningZoneCard;
class ContentView;
class QVBoxLayout;
class QWidget;
class SectionFrame;

// The cleaning section's items in its bare frame, kept current with the record's cleaning state.
class CleaningSection final : public QObject {
    Q_OBJECT
public:
    CleaningSection(ContentView& record, SectionFrame& frame);

    RetroButton* analyseButton() const { return m_analyse; }
    RetroButton* cleanAllButton() const { return m_cleanAll; }
    RetroButton* selectAllButton() const { return m_selectAll; }
    RetroButton* recommendedButton() const { return m_recommended; }
    CleaningProgressPanel* progressPanel() const { return m_progress; }
    QWidget* runBlock() const { return m_runBlock; }
    CleaningQueueView* queue() const { return m_queue; }
    CleaningLogTail* logTail() const { return m_logTail; }
    CleaningTextLine* emptyZonesLine() const { return m_emptyZones; }
    const QList<CleaningZoneCard*>& cards() const { return m_cards; }

private:
    void refresh();
    void rebuildCardsIfNeeded();

    ContentView& m_record;
    QList<QWidget*> m_lines;
    CleaningProgressPanel* m_progress;
    RetroButton* m_analyse;
    RetroButton* m_cleanAll;
    RetroButton* m_selectAll;
    RetroButton* m_recommended;
    QWidget* m_runBlock;
    CleaningQueueView* m_queue;
    CleaningLogTail* m_logTail;
    CleaningTextLine* m_emptyZones;
    QWidget* m_cardBox;
    QVBoxLayout* m_cardLayout;
    QList<CleaningZoneCard*> m_cards;
};
