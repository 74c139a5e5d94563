/*
 * Gathers one health snapshot by calling the probes in turn and then measuring the cache folders.
 * It runs wholly on the calling thread and keeps no state between calls; folder measurement is
 * passed in as a function, so it can be replaced.
 */
#include "telemetry/HealthSnapshotCollector.h"

#include "platform/FolderAllocatedSize.h"
#include "telemetry/TelemetryProbes.h"

#include <QFile>

namespace HealthSnapshotCollector {

FolderMeasure defaultFolderMeasure() {
    // The cleaning zones' own measure, so the cache figure and the zones' sizes agree.
    return [](const QString& path) {
        // encodeName turns the path into the byte form the file system uses, so accented names are
        // found.
        return quint64(FolderAllocatedSize::measure(QFile::encodeName(path).toStdString()));
    };
}

double cacheGB(const SystemLayout& layout, const FolderMeasure& measure) {
    const QString userLogs = layout.userPath(layout.userLibraryRelative + QStringLiteral("/Logs"));
    // The three folders are added without a check for overlap: if one lay inside another, its
    // bytes would count twice. A sum of 5,250,000,000 bytes gives 5.25.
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
