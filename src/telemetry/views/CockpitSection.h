#pragma once

#include <QWidget>

class ContentView;
class CockpitLines;
class CockpitPanel;
class QuickActionsGrid;
class TelemetryPanelContent;

// The cockpit: the header, the overview row (general state, activity, session), the quick actions, inventory and
// alerts, the live telemetry, and journal and recommendations. It owns no state: each block redraws from the record
// when an area it reads changed; only the session clock has a timer of its own, once a second.
class CockpitSection final : public QWidget {
    Q_OBJECT
public:
    explicit CockpitSection(ContentView& record, QWidget* parent = nullptr);

    QList<CockpitPanel*> panels() const;
    CockpitLines* panelLines(const QString& title) const; // the lines of the panel with that title
    QuickActionsGrid* quickActions() const { return m_quickActions; }
    TelemetryPanelContent* telemetryContent() const { return m_telemetry; }

private:
    CockpitPanel* addPanel(const QString& title, QWidget* content);

    ContentView& m_record;
    QuickActionsGrid* m_quickActions = nullptr;
    TelemetryPanelContent* m_telemetry = nullptr;
};

// The banner over the cockpit and the health status line, between a 2-point border inset 2 and a 1-point edge.
class CockpitHeader final : public QWidget {
    Q_OBJECT
public:
    explicit CockpitHeader(ContentView& record, QWidget* parent = nullptr);
    QString statusLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
};
