#pragma once

#include "telemetry/LinuxProbeReaders.h"
#include "telemetry/TelemetryProbes.h"

#include <chrono>
#include <functional>
#include <mutex>

// The Linux backend: /proc and /sys under the given roots. Intel-only translation does not exist here (share 0)
// and no SSD wear is read (absent). Disk activity is the difference between two readings, so the first reading of
// a backend gives 0.
class LinuxTelemetryProbes final : public TelemetryProbes {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    LinuxTelemetryProbes(QString procRoot, QString sysRoot, Clock clock = std::chrono::steady_clock::now);

    MemorySignals memorySignals(const std::optional<SwapSample>& previous, double fallbackPercent,
                                const QDateTime& now) const override;
    BatterySignals batterySignals() const override;
    RosettaSignals rosettaSignals() const override;
    SsdSignals ssdSignals() const override;

    double memoryUsageRatio() const override;
    DiskActivity diskActivity() override;
    void restartDiskActivity() override;
    QString batteryStatus() const override;
    QString thermalStatus() const override;

private:
    QString m_procRoot;
    QString m_sysRoot;
    Clock m_clock;
    qint64 m_pageSize;

    std::mutex m_diskMutex;
    std::optional<std::pair<std::chrono::steady_clock::time_point, LinuxProbeReaders::DiskSectors>> m_lastDisk;
};
