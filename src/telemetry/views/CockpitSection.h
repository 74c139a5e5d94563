#pragma once

#include "app/views/SectionView.h"
#include "telemetry/views/CockpitColours.h"

class ContentView;
class CockpitLines;
class CockpitPanel;
class QuickActionsGrid;
class TelemetryPanelContent;

// The cockpit: the header, the overview row (general state, activity, session), the quick actions, inventory and
// alerts, the live telemetry, and journal and recommendations. It owns no state: the section watches every area its
// blocks read and re-reads them all, like any section (not while hidden); only the session clock is driven by
// time, redrawn each second by the spinner.
class CockpitSection final : public SectionView {
    Q_OBJECT
public:
    explicit CockpitSection(ContentView& record, QWidget* parent = nullptr);

    const CockpitColours& colours() const { return m_colours; }
    QList<CockpitPanel*> panels() const;
    CockpitLines* panelLines(const QString& title) const; // the lines of the panel with that title
    QuickActionsGrid* quickActions() const { return m_quickActions; }
    TelemetryPanelContent* telemetryContent() const { return m_telemetry; }

protected:
    void refresh() override;
    void spin() override;

private:
    CockpitPanel* addPanel(const QString& title, QWidget* content);

    CockpitColours m_colours;
    CockpitLines* m_session = nullptr;
    QuickActionsGrid* m_quickActions = nullptr;
    TelemetryPanelContent* m_telemetry = nullptr;
};

// The banner over the cockpit and the health status line, between a 2-point border inset 2 and a 1-point edge.
// It is drawn from the record each time the section repaints.
class CockpitHeader final : public QWidget {
    Q_OBJECT
public:
    CockpitHeader(ContentView& record, const CockpitColours& colours, QWidget* parent = nullptr);
    QString statusLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    const CockpitColours& m_colours;
};
