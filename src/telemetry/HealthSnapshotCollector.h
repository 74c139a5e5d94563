#pragma once

#include "platform/SystemLayout.h"
#include "telemetry/ProbeReadings.h"

#include <QDateTime>

#include <functional>
#include <optional>

class TelemetryProbes;

// The health refresh's background job: the five probes, one after another, in the order memory, battery, Rosetta,
// SSD, cache. It reads nothing of the state record: what it needs arrives as arguments.
namespace HealthSnapshotCollector {

// Bytes the regular files below a folder occupy; 0 for a missing path or one that is not a folder.
using FolderMeasure = std::function<quint64(const QString&)>;
FolderMeasure defaultFolderMeasure();

// Gigabytes (10^9 bytes) in the user's caches, the system caches and the user's logs.
double cacheGB(const SystemLayout& layout, const FolderMeasure& measure);

HealthSnapshot collect(const TelemetryProbes& probes, const SystemLayout& layout,
                       const std::optional<SwapSample>& lastSwapSample, double fallbackMemoryPercent,
                       const QDateTime& now, const FolderMeasure& measure = defaultFolderMeasure());

} // namespace HealthSnapshotCollector
