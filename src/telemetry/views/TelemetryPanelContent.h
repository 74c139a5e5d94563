#pragma once

#include <QWidget>

#include <functional>

class ContentView;
class CockpitLines;
class MemoryUsageGraph;

// The content of "[ TÉLÉMÉTRIE TEMPS RÉEL ]": the CPU load and memory blocks with their graphs, the home volume
// (left out when it cannot be read), a rule, and the battery and disk-activity lines. Everything is read from the
// record when drawn; the panel redraws when the samplers write.
class TelemetryPanelContent final : public QWidget {
    Q_OBJECT
public:
    explicit TelemetryPanelContent(ContentView& record, QWidget* parent = nullptr);

    MemoryUsageGraph* cpuGraph() const { return m_cpuGraph; }
    MemoryUsageGraph* memoryGraph() const { return m_memoryGraph; }
    QWidget* storageBlock() const { return m_storage; }
    CockpitLines* batteryAndIOLines() const { return m_batteryLines; }

private:
    void refresh();

    ContentView& m_record;
    MemoryUsageGraph* m_cpuGraph;
    MemoryUsageGraph* m_memoryGraph;
    QWidget* m_storage;
    CockpitLines* m_batteryLines;
};

// A header row above a graph: the label in a column 86 wide, the value at the right, in a box outlined at 0.6.
class TelemetryValueRow final : public QWidget {
    Q_OBJECT
public:
    TelemetryValueRow(ContentView& record, QString label, std::function<QString()> value, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    QString m_label;
    std::function<QString()> m_value;
};
