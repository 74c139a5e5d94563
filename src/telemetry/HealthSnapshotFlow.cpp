// The health refresh: probes off the main thread, the snapshot stored and scored on it.
#include "app/ContentView.h"
#include "platform/BackgroundPools.h"
#include "telemetry/HealthScore.h"
#include "telemetry/HealthSnapshotCollector.h"
#include "telemetry/TelemetryJobKinds.h"
#include "telemetry/TelemetryProbes.h"

#include <algorithm>

// Created at first use and then kept; probes already set in m_platform are used as they are. The
// shared pointer lets a running job hold them too.
std::shared_ptr<TelemetryProbes> ContentView::telemetryProbes() {
    if (!m_platform.telemetryProbes)
        m_platform.telemetryProbes = TelemetryProbes::forMachine(m_platform.layout);
    return m_platform.telemetryProbes;
}

QCoro::Task<> ContentView::refreshHealthScoreFromSystem() {
    // Refreshes may overlap; only the newest one's snapshot is applied, whatever order they end in.
    const std::optional<SwapSample> lastSwapSample = m_telemetry.healthSignals.lastSwapSample;
    // These inputs are read before the job starts, because the job runs on another thread while
    // the stored state may go on changing.
    const double fallbackPercent = m_telemetry.memoryUsagePercent;
    const QDateTime startedAt = m_platform.now();
    const std::shared_ptr<TelemetryProbes> probes = telemetryProbes();
    const SystemLayout layout = m_platform.layout;
    // Captures copies and not `this`, so the job touches no ContentView member from the pool
    // thread.
    auto collect = [probes, layout, lastSwapSample, fallbackPercent, startedAt] {
        return HealthSnapshotCollector::collect(*probes, layout, lastSwapSample, fallbackPercent, startedAt);
    };
    auto job = m_jobs.run(TelemetryJobKinds::health, BackgroundPools::utility(), std::move(collect));
    const std::optional<HealthSnapshot> snapshot = co_await std::move(job);
    // No snapshot means this refresh has nothing to apply; the previous signals and score stay in
    // place.
    if (!snapshot)
        co_return;
    applyHealthSnapshot(*snapshot);
}

// The signals must be stored before the score, which is computed from them, and the change is
// announced last, when cache figure, signals and score belong together.
void ContentView::applyHealthSnapshot(const HealthSnapshot& snapshot) {
    m_telemetry.cacheToCleanGB = snapshot.cacheGB;
    m_telemetry.healthSignals = HealthScore::signalsFrom(snapshot, m_platform.now());
    m_telemetry.healthScore = std::clamp<qint64>(HealthScore::total(m_telemetry.healthSignals), 0, 100);
    markChanged(StateArea::telemetry);
}

// Recomputed from the stored signals at each call; its TOTAL entry is the figure that
// HealthScore::total returns for the same signals.
QList<std::pair<QString, qint64>> ContentView::healthScoreBreakdown() const {
    return HealthScore::breakdown(m_telemetry.healthSignals);
}

void ContentView::applyCleaningEstimate(double cacheGB) {
    m_telemetry.cacheToCleanGB = cacheGB;
    m_telemetry.healthScore = std::clamp<qint64>(HealthScore::total(m_telemetry.healthSignals), 0, 100);
    markChanged(StateArea::telemetry);
}
