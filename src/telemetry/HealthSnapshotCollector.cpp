#include "telemetry/HealthSnapshotCollector.h"

#include "apps/InstalledAppScanner.h"
#include "telemetry/TelemetryProbes.h"

namespace HealthSnapshotCollector {

FolderMeasure defaultFolderMeasure() {
    // Stands in for the cleaning zones' allocated-size measure until the two share it: the inventory's folder
    // walk, which also skips hidden entries and never follows a link, but counts logical sizes.
    return InstalledAppScanner::folderSizeBytes;
}

double cacheGB(const SystemLayout& layout, const FolderMeasure& measure) {
    const QString userLogs = layout.userPath(layout.userLibraryRelative + QStringLiteral("/Logs"));
    const quint64 bytes = measure(layout.userCaches) + measure(layout.systemCaches) + measure(userLogs);
    return double(bytes) / 1e9;
}

HealthSnapshot collect(const TelemetryProbes& probes, const SystemLayout& layout,
                       const std::optional<SwapSample>& lastSwapSample, double fallbackMemoryPercent,
                       const QDateTime& now, const FolderMeasure& measure) {
    HealthSnapshot snapshot;
    snapshot.memory = probes.memorySignals(lastSwapSample, fallbackMemoryPercent, now);
    snapshot.battery = probes.batterySignals();
    snapshot.rosetta = probes.rosettaSignals();
    snapshot.ssd = probes.ssdSignals();
    snapshot.cacheGB = cacheGB(layout, measure);
    return snapshot;
}

} // namespace HealthSnapshotCollector
