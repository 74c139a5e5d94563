// The memory and telemetry samplers: long-lived loops whose probes run on a background pool and whose results
// are stored on the main thread.
#include "app/ContentView.h"
#include "platform/BackgroundPools.h"
#include "telemetry/TelemetryProbes.h"
#include "telemetry/TelemetryTickPlan.h"

namespace {

constexpr qsizetype historyLimit = 48;

void appendCapped(QList<double>& history, double value) {
    history.append(value);
    if (history.size() > historyLimit)
        history.remove(0, history.size() - historyLimit);
}

struct TelemetryTickReadings {
    double load = 0;
    DiskActivity disk;
    std::optional<QString> batteryText;
    std::optional<QString> thermalText;
};

TelemetryTickReadings readTelemetryTick(TelemetryProbes& probes, TelemetryTickPlan plan, bool afterPause) {
    TelemetryTickReadings readings;
    readings.load = probes.loadAverage().oneMinute;
    if (afterPause)
        probes.restartDiskActivity();
    readings.disk = probes.diskActivity();
    if (plan.readsBatteryAndThermal) {
        readings.batteryText = probes.batteryStatus();
        readings.thermalText = probes.thermalStatus();
    }
    return readings;
}

void applyTelemetryTick(TelemetryState& state, const TelemetryTickReadings& readings) {
    state.diskActivityText = QStringLiteral("R %1 MB/s | W %2 MB/s")
                                 .arg(readings.disk.readMBps, 0, 'f', 1)
                                 .arg(readings.disk.writeMBps, 0, 'f', 1);
    if (readings.batteryText)
        state.batteryStatusText = *readings.batteryText;
    if (readings.thermalText)
        state.thermalStatusText = *readings.thermalText;
    appendCapped(state.cpuLoadHistory, readings.load);
    appendCapped(state.diskReadHistoryMBps, readings.disk.readMBps);
    appendCapped(state.diskWriteHistoryMBps, readings.disk.writeMBps);
}

} // namespace

void ContentView::startMemorySampler() {
    if (m_memorySamplerTask)
        return;
    m_memorySamplerTask = newTaskHandle();
    memorySamplerLoop(m_memorySamplerTask);
}

void ContentView::startTelemetrySampler() {
    if (m_telemetrySamplerTask)
        return;
    m_telemetrySamplerTask = newTaskHandle();
    telemetrySamplerLoop(m_telemetrySamplerTask);
}

// A stop (the handle cancelled) ends the loop at its next check; a pass already under way finishes first. The
// record's end cancels the handle too, and voids the ticket, so no step touches a record that is gone. The sleeps
// count time the machine spends suspended, so the first pass after a wake comes at once.
QCoro::Task<> ContentView::memorySamplerLoop(TaskHandlePtr handle) {
    const JobTicket record = m_jobs.watch();
    const std::shared_ptr<TelemetryProbes> probes = telemetryProbes();
    while (!handle->isCancelled()) {
        if (m_shell.selectedSection == SidebarSection::dashboard && m_shell.cockpitUserScrolling) {
            co_await handle->sleepCountingSuspend(m_platform.layout.memorySamplerScrollPause);
            continue;
        }
        auto read = [probes] { return probes->memoryUsageRatio(); };
        auto job = BackgroundJobs::run(record, BackgroundPools::utility(), std::move(read));
        const std::optional<double> ratio = co_await std::move(job);
        if (!ratio)
            co_return;
        m_telemetry.memoryUsagePercent = *ratio * 100.0;
        appendCapped(m_telemetry.memoryUsageHistory, *ratio);
        markChanged(StateArea::telemetry);
        co_await handle->sleepCountingSuspend(m_platform.layout.memorySamplerInterval);
    }
}

QCoro::Task<> ContentView::telemetrySamplerLoop(TaskHandlePtr handle) {
    const JobTicket record = m_jobs.watch();
    const std::shared_ptr<TelemetryProbes> probes = telemetryProbes();
    qint64 tick = 0;
    // A disk rate spans the time since the previous reading: after a start or a pause the rate starts afresh.
    bool afterPause = true;
    while (!handle->isCancelled()) {
        // Off the dashboard nothing is sampled and the tick stands still; the idle step bounds how long a return
        // to the dashboard waits for its first sample.
        if (m_shell.selectedSection != SidebarSection::dashboard) {
            afterPause = true;
            co_await handle->sleepCountingSuspend(m_platform.layout.telemetrySamplerIdleStep);
            continue;
        }
        if (m_shell.cockpitUserScrolling) {
            afterPause = true;
            co_await handle->sleepCountingSuspend(m_platform.layout.telemetrySamplerScrollPause);
            continue;
        }
        const TelemetryTickPlan plan = TelemetryTickPlan::forTick(tick);
        auto read = [probes, plan, afterPause] { return readTelemetryTick(*probes, plan, afterPause); };
        afterPause = false;
        auto job = BackgroundJobs::run(record, BackgroundPools::utility(), std::move(read));
        const std::optional<TelemetryTickReadings> readings = co_await std::move(job);
        if (!readings)
            co_return;
        if (plan.refreshesHealth) {
            co_await refreshHealthScoreFromSystem();
            if (!record.isCurrent())
                co_return;
        }
        applyTelemetryTick(m_telemetry, *readings);
        markChanged(StateArea::telemetry);
        ++tick;
        co_await handle->sleepCountingSuspend(m_platform.layout.telemetrySamplerInterval);
    }
}
