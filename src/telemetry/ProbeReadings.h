#pragma once

#include "telemetry/MacHealthSignals.h"

#include <QString>

#include <optional>

// What one probe of the machine returns. Every probe answers with these values whatever failed underneath: a
// failure is a default (0, "N/A") or an absent value, never an error.

struct MemorySignals {
    double pressurePercent = 0;
    double swapWriteMBps = 0;
    double swapWrittenMB = 0;
};

struct BatterySignals {
    std::optional<qint64> cycleCount;
    std::optional<qint64> maxCapacityPercent;
};

// The share of running processes whose executable is Intel-only.
struct RosettaSignals {
    double intelRatioPercent = 0;
    qint64 intelCount = 0;
    qint64 totalCount = 0;
};

struct SsdSignals {
    std::optional<double> writtenTB;
    std::optional<double> healthPercent;
};

// The readings of one health refresh, gathered off the main thread.
struct HealthSnapshot {
    MemorySignals memory;
    BatterySignals battery;
    RosettaSignals rosetta;
    SsdSignals ssd;
    double cacheGB = 0;
};

struct LoadAverage {
    double oneMinute = 0;
    double fiveMinutes = 0;
    double fifteenMinutes = 0;
};

struct DiskActivity {
    double readMBps = 0;
    double writeMBps = 0;
};

// The virtual-memory counters the memory figures are computed from, in pages (or any one unit for all).
struct VmCounters {
    double active = 0;
    double wired = 0;
    double compressor = 0;
    double speculative = 0;
    double free = 0;
    double inactive = 0;
};
