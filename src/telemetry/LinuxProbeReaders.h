#pragma once

#include "telemetry/ProbeReadings.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// Readers of the kernel's own reports under /proc and /sys, the Linux stand-ins for the macOS tools. Each takes the
// root it reads under, so tests hand a copy of those trees; a missing or garbled file gives the reading's default.
namespace LinuxProbeReaders {

// A small kernel file, whole (procfs files report no size, so it is read to its end).
std::optional<QString> readSmallFile(const QString& path);

// "Key: value [kB]" lines of /proc/meminfo and "key value" lines of /proc/vmstat.
QHash<QString, qint64> parseKeyValues(const QString& text);

// The meminfo figures (kB) mapped onto the page counters the pressure formula reads: active and inactive lists,
// free memory, the compressed swap pool, and everything else of the total counted as wired. Absent without
// MemTotal.
std::optional<VmCounters> memoryCounters(const QHash<QString, qint64>& meminfo);
// Memory in use: what the kernel cannot hand out without swapping (MemTotal - MemAvailable) over MemTotal.
double memoryUsageRatio(const QHash<QString, qint64>& meminfo);
// The share of the last ten seconds in which some task waited for memory: "some avg10=" of /proc/pressure/memory,
// 0...100. Absent where the kernel keeps no such figure.
std::optional<double> memoryStallPercent(const QString& pressureText);
// Swap in use over swap total, 0...100; 0 without swap.
double swapInUsePercent(const QHash<QString, qint64>& meminfo);
// The pressure is the kernel's stall share where it exists (the page counters otherwise: without zswap they barely
// move), raised to half the share of swap in use, which stays high once memory ran short.
MemorySignals memorySignals(const QString& root, qint64 pageSize, const std::optional<SwapSample>& previous,
                            double fallbackPercent, const QDateTime& now);

// Whole physical disks: the entries of <sys>/block that have a device behind them (no loop, RAM or mapper
// devices, and no partitions, which would count the same sectors twice).
QSet<QString> physicalDisks(const QString& sysRoot);
struct DiskSectors {
    quint64 read = 0;
    quint64 written = 0;
};
DiskSectors diskSectors(const QString& diskstatsText, const QSet<QString>& disks);
// Megabytes a second between two readings taken `seconds` apart; a counter that went back counts 0.
DiskActivity diskRates(const DiskSectors& before, const DiskSectors& after, double seconds);

// The first system battery of <sys>/class/power_supply (a peripheral's battery is not the machine's).
struct Battery {
    QString name;
    QString status;
    std::optional<qint64> capacityPercent;
    std::optional<qint64> cycleCount;
    std::optional<qint64> full;
    std::optional<qint64> design;
    std::optional<qint64> remaining; // energy or charge now, in the unit of `full`
    std::optional<qint64> drain;     // power or current now
};
std::optional<Battery> systemBattery(const QString& sysRoot);
BatterySignals batterySignals(const std::optional<Battery>& battery);
// "BAT0 85%; discharging; 3:12 remaining", or "N/A" without a battery.
QString batteryStatusText(const std::optional<Battery>& battery);

// The first two thermal zones with a temperature, "x86_pkg_temp 52.0 °C | acpitz 45.0 °C", or "N/A".
QString thermalText(const QString& sysRoot);

// Running processes: the numbered entries of /proc.
qint64 processCount(const QString& procRoot);

} // namespace LinuxProbeReaders
