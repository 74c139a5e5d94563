#pragma once

#include "platform/SystemLayout.h"
#include "telemetry/ProbeReadings.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// The readings of this machine that the samplers and the health score take. One backend runs the macOS tools, the
// other reads /proc and /sys; both fill the same records, and every failure gives the record's default. Calls
// block (a tool may run for seconds) and come from background pools, several at once: a backend keeps no state
// a caller could see half-written.
class TelemetryProbes {
public:
    virtual ~TelemetryProbes() = default;

    // Health probes (one refresh runs them in this order).
    virtual MemorySignals memorySignals(const std::optional<SwapSample>& previous, double fallbackPercent,
                                        const QDateTime& now) const = 0;
    virtual BatterySignals batterySignals() const = 0;
    virtual RosettaSignals rosettaSignals() const = 0;
    virtual SsdSignals ssdSignals() const = 0;

    // Sampler probes.
    virtual double memoryUsageRatio() const = 0; // 0...1
    virtual LoadAverage loadAverage() const;
    virtual DiskActivity diskActivity() = 0; // megabytes a second
    // Forgets the previous disk reading, so the next rate does not average a time nobody sampled.
    virtual void restartDiskActivity() {}
    virtual QString batteryStatus() const = 0; // "N/A" without a battery
    virtual QString thermalStatus() const = 0; // "N/A" without a reading

    // The backend this machine has: the macOS tools when vm_stat is there, else /proc and /sys.
    static std::shared_ptr<TelemetryProbes> forMachine(const SystemLayout& layout);
};
