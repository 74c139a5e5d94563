#pragma once

#include "telemetry/ProbeReadings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Pure readers of the macOS tools' reports (vm_stat, ioreg, ps, file, smartctl, iostat, pmset). Each depends only
// on the pattern it names; anything else in a report is ignored.
namespace MacProbeParsers {

// The report split at line feeds, empty pieces dropped.
QStringList lines(const QString& text);

// The digits of the first line holding "page size of"; nothing when there is none or it does not fit.
std::optional<qint64> vmStatPageSize(const QString& text);
// All decimal digits of the first line holding the key (any case), read as one number; 0 without a line or digit.
double vmStatValue(const QString& key, const QStringList& lines);
// The page counters of a vm_stat report, and its page-outs.
VmCounters vmStatCounters(const QStringList& lines);
double vmStatPageouts(const QStringList& lines);
inline constexpr qint64 fallbackPageSize = 16384;
// Pressure and swap figures of a whole vm_stat report.
MemorySignals memorySignals(const QString& vmStatText, const std::optional<SwapSample>& previous, const QDateTime& now);

// The integer after `"Key" = ` in a registry listing (first occurrence, exact case).
std::optional<qint64> ioregInteger(const QString& text, const QString& key);
BatterySignals batterySignals(const QString& ioregText);

// Process number and executable text of each line of `ps -o pid=,comm=`; lines without both are skipped.
struct ProcessEntry {
    QString pid;
    QString executable;
};
QList<ProcessEntry> processEntries(const QString& psText);
// True when `file` names the Intel architecture and not the Apple one (a universal executable is not Intel-only).
bool describesIntelOnlyExecutable(const QString& fileText);

// The terabytes of the bracketed "data units written" figure of smartctl, and the wear left of 150 TB.
SsdSignals ssdSignals(const QString& smartctlText);

// The two last fields of iostat's last line, as read and write.
DiskActivity iostatActivity(const QString& iostatText);
// The second line of `pmset -g batt`, or "N/A".
QString pmsetBatteryText(const QString& text);
// The first two non-blank lines of `pmset -g therm` joined by " | ", or "N/A".
QString pmsetThermalText(const QString& text);

} // namespace MacProbeParsers
