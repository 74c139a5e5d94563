#pragma once

#include "app/StateArea.h"
#include "app/views/Refreshable.h"
#include "telemetry/CockpitRecords.h"

#include <QWidget>

#include <functional>
#include <optional>

class CockpitColours;
class ContentView;
class CockpitLines;
class MemoryUsageGraph;

// "STOCKAGE" with used / total (percent) at the right, and the usage bar under it. It draws the reading it was
// last given: reading the volume asks the disk, which a redraw must not wait for.
class StorageUsageBlock final : public QWidget {
    Q_OBJECT
public:
    explicit StorageUsageBlock(const CockpitColours& colours, QWidget* parent = nullptr);

    // The reading to draw; none when the volume could not be read.
    void setUsage(const std::optional<HomeVolumeUsage>& usage);
    std::optional<HomeVolumeUsage> usage() const { return m_usage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static int rowHeight();

    const CockpitColours& m_colours;
    std::optional<HomeVolumeUsage> m_usage;
};

// The content of "[ TÉLÉMÉTRIE TEMPS RÉEL ]": the CPU load and memory blocks with their graphs, the home volume
// (left out when it cannot be read), a rule, and the battery and disk-activity lines. The samplers' readings are
// read from the record when drawn; the home volume is read at each refresh of the section.
class TelemetryPanelContent final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    // What it reads, besides the settings (the theme).
    static constexpr StateAreas areas = StateArea::telemetry;

    TelemetryPanelContent(ContentView& record, const CockpitColours& colours, QWidget* parent = nullptr);

    MemoryUsageGraph* cpuGraph() const { return m_cpuGraph; }
    MemoryUsageGraph* memoryGraph() const { return m_memoryGraph; }
    StorageUsageBlock* storageBlock() const { return m_storage; }
    CockpitLines* batteryAndIOLines() const { return m_batteryLines; }

    void refresh() override;

private:
    ContentView& m_record;
    MemoryUsageGraph* m_cpuGraph;
    MemoryUsageGraph* m_memoryGraph;
    StorageUsageBlock* m_storage;
    CockpitLines* m_batteryLines;
};

// A header row above a graph: the label in a column 86 wide, the value at the right, in a box outlined at 0.6.
class TelemetryValueRow final : public QWidget {
    Q_OBJECT
public:
    TelemetryValueRow(const CockpitColours& colours, QString label, std::function<QString()> value,
                      QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CockpitColours& m_colours;
    QString m_label;
    std::function<QString()> m_value;
};
