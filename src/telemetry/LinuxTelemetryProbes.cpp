#include "telemetry/LinuxTelemetryProbes.h"

#include <unistd.h>

LinuxTelemetryProbes::LinuxTelemetryProbes(QString procRoot, QString sysRoot, Clock clock)
    : m_procRoot(std::move(procRoot)), m_sysRoot(std::move(sysRoot)), m_clock(std::move(clock)),
      m_pageSize(qint64(::sysconf(_SC_PAGESIZE))) {}

MemorySignals LinuxTelemetryProbes::memorySignals(const std::optional<SwapSample>& previous, double fallbackPercent,
                                                  const QDateTime& now) const {
    return LinuxProbeReaders::memorySignals(m_procRoot, m_pageSize, previous, fallbackPercent, now);
}

BatterySignals LinuxTelemetryProbes::batterySignals() const {
    return LinuxProbeReaders::batterySignals(LinuxProbeReaders::systemBattery(m_sysRoot));
}

RosettaSignals LinuxTelemetryProbes::rosettaSignals() const {
    return RosettaSignals{0, 0, LinuxProbeReaders::processCount(m_procRoot)};
}

SsdSignals LinuxTelemetryProbes::ssdSignals() const {
    return {};
}

double LinuxTelemetryProbes::memoryUsageRatio() const {
    const std::optional<QString> meminfo = LinuxProbeReaders::readSmallFile(m_procRoot + QStringLiteral("/meminfo"));
    return meminfo ? LinuxProbeReaders::memoryUsageRatio(LinuxProbeReaders::parseKeyValues(*meminfo)) : 0;
}

DiskActivity LinuxTelemetryProbes::diskActivity() {
    const std::optional<QString> diskstats =
        LinuxProbeReaders::readSmallFile(m_procRoot + QStringLiteral("/diskstats"));
    if (!diskstats)
        return {};
    const auto sectors = LinuxProbeReaders::diskSectors(*diskstats, LinuxProbeReaders::physicalDisks(m_sysRoot));
    const std::lock_guard lock(m_diskMutex);
    const auto now = m_clock();
    const auto previous = std::exchange(m_lastDisk, std::make_pair(now, sectors));
    if (!previous)
        return {};
    const double seconds = std::chrono::duration<double>(now - previous->first).count();
    return LinuxProbeReaders::diskRates(previous->second, sectors, seconds);
}

void LinuxTelemetryProbes::restartDiskActivity() {
    const std::lock_guard lock(m_diskMutex);
    m_lastDisk.reset();
}

QString LinuxTelemetryProbes::batteryStatus() const {
    return LinuxProbeReaders::batteryStatusText(LinuxProbeReaders::systemBattery(m_sysRoot));
}

QString LinuxTelemetryProbes::thermalStatus() const {
    return LinuxProbeReaders::thermalText(m_sysRoot);
}
