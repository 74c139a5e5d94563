/*
 * Produces the cockpit's live readings as text, colours and graph values. Some figures are asked
 * of the system at the moment of the call (uptime, load average, memory size, home volume), others
 * come from the stored telemetry. Several readings are split in two: one overload fetches the
 * figure, the other formats or scales what it is given. A failed system call ends in 0, "N/A" or
 * an empty optional.
 */
#include "app/ContentView.h"

#include "platform/ByteCountFormat.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// On Linux this clock starts at boot and is unaffected by changes to the wall clock, but it does
// not advance while the machine is suspended.
qint64 systemUptimeSeconds() {
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return qint64(now.tv_sec);
}

quint64 physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure; converted to unsigned, that would become a huge memory size.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return quint64(pages) * quint64(pageSize);
}

} // namespace

// Lower bounds are inclusive and tested from the top: 85 is OPTIMAL, 84 STABLE, 64 ATTENTION, 39
// CRITIQUE.
HealthStatus ContentView::healthStatus(qint64 score) {
    if (score >= 85)
        return {QStringLiteral("OPTIMAL"), CockpitTone::theme};
    if (score >= 65)
        return {QStringLiteral("STABLE"), CockpitTone::theme};
    if (score >= 40)
        return {QStringLiteral("ATTENTION"), CockpitTone::yellow};
    return {QStringLiteral("CRITIQUE"), CockpitTone::red};
}

QString ContentView::telemetrySummaryLine() const {
    const MacHealthSignals& health = m_telemetry.healthSignals;
    // The pressure is truncated, not rounded: 42.7 reads 42.
    return QStringLiteral("RAM ") + QString::number(qint64(std::trunc(health.memoryPressurePercent))) +
           QStringLiteral("% | SWAP ") + QString::asprintf("%.2f", health.swapWriteMBps) +
           QStringLiteral(" MB/s | Rosetta ") + QString::asprintf("%.1f", health.rosettaIntelRatioPercent) +
           QStringLiteral("% | Cache ") + QString::asprintf("%.1f", m_telemetry.cacheToCleanGB) + QStringLiteral(" GB");
}

QString ContentView::uptimeText() const {
    return uptimeText(systemUptimeSeconds());
}

QString ContentView::uptimeText(qint64 seconds) {
    const qint64 s = std::max<qint64>(seconds, 0);
    // Hours do not roll over into days: 3661 gives 01:01:01 and 360000 gives 100:00:00.
    return QString::asprintf("%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString ContentView::loadAverageText() const {
    double values[3] = {0, 0, 0};
    // getloadavg may deliver fewer samples than asked for, or -1; a partial answer counts as none.
    if (::getloadavg(values, 3) != 3)
        return loadAverageText(std::nullopt);
    return loadAverageText(LoadAverage{values[0], values[1], values[2]});
}

QString ContentView::loadAverageText(const std::optional<LoadAverage>& load) {
    if (!load)
        return QStringLiteral("N/A");
    return QString::asprintf("%.2f | %.2f | %.2f", load->oneMinute, load->fiveMinutes, load->fifteenMinutes);
}

quint64 ContentView::usedMemoryBytes() const {
    const double used = m_telemetry.memoryUsagePercent / 100.0 * double(physicalMemoryBytes());
    // Converting a negative or non-finite double to an unsigned integer is undefined, so such
    // values stop here.
    if (!std::isfinite(used) || used <= 0)
        return 0;
    return quint64(used);
}

std::optional<HomeVolumeUsage> ContentView::homeVolumeUsage() const {
    if (!m_platform.volumeAt)
        return std::nullopt;
    const MountedVolume volume = m_platform.volumeAt(m_platform.layout.home);
    // Negative sizes are refused before the casts below, which would turn them into enormous
    // volumes.
    if (!volume.valuesReadable || !volume.totalBytes || !volume.availableBytes || *volume.totalBytes < 0 ||
        *volume.availableBytes < 0)
        return std::nullopt;
    return volumeUsage(quint64(*volume.totalBytes), quint64(*volume.availableBytes));
}

// The percentage is truncated, while storageUsageColour takes the percentage as passed: given
// 85.4, the text says 85% and the colour is already red.
QString ContentView::homeVolumeUsageText(const HomeVolumeUsage& usage) {
    return ByteCountFormat::file(usage.used) + QStringLiteral(" / ") + ByteCountFormat::file(usage.total) +
           QStringLiteral(" (") + QString::number(qint64(std::trunc(usage.percent))) + QStringLiteral("%)");
}

CockpitColour ContentView::storageUsageColour(double percent) {
    if (percent > 85)
        return {CockpitTone::red};
    if (percent > 70)
        return {CockpitTone::yellow};
    return {CockpitTone::theme, 0.9};
}

QList<double> ContentView::cockpitCpuSeries() const {
    return cockpitCpuSeries(m_telemetry.cpuLoadHistory, ::sysconf(_SC_NPROCESSORS_ONLN));
}

QList<double> ContentView::cockpitCpuSeries(const QList<double>& loads, qint64 activeProcessors) {
    // A failed sysconf passes -1; the floor of 1 keeps the division valid.
    const double processors = double(std::max<qint64>(activeProcessors, 1));
    QList<double> series;
    series.reserve(loads.size());
    for (double load : loads) {
        // Share of full capacity: a load of 2 on 8 processors gives 0.25, and a load of 12 is
        // capped at 1.
        const double share = load / processors;
        // NaN fails both comparisons and would reach the graph; it counts as no load.
        series.append(share > 0 ? std::min(share, 1.0) : 0.0);
    }
    return series;
}
