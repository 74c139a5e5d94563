#pragma once

#include "telemetry/ProbeReadings.h"

#include <QDateTime>

#include <optional>

// The formulas both probe backends share: they turn raw counters into the figures the health score reads.
namespace ReadingFormulas {

// Compressed memory weighs most, memory that is neither free nor speculative adds up to 18 points; 0...100.
double memoryPressurePercent(const VmCounters& counters);
// Active, wired and compressed memory over those plus free and inactive; 0 when there is nothing to count.
double memoryUsageRatio(const VmCounters& counters);
double swapWrittenMB(qint64 pageSize, double pageouts);
// Megabytes a second written to swap since the previous sample, over at least one second; 0 without a sample.
double swapWriteMBps(const std::optional<SwapSample>& previous, double writtenMB, const QDateTime& now);
// Full-charge capacity as a rounded percentage of the design capacity; absent when either is unknown.
std::optional<qint64> batteryCapacityPercent(std::optional<qint64> maxCapacity, std::optional<qint64> designCapacity);

} // namespace ReadingFormulas
