#include "telemetry/ReadingFormulas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ReadingFormulas {

double memoryPressurePercent(const VmCounters& c) {
    const double total = std::max(c.active + c.wired + c.compressor + c.speculative + c.free + c.inactive, 1.0);
    const double pressure = (c.compressor / total) * 100.0 * 1.6 + (1.0 - (c.speculative + c.free) / total) * 18.0;
    if (std::isnan(pressure) || pressure < 0)
        return 0;
    return std::min(pressure, 100.0);
}

double memoryUsageRatio(const VmCounters& c) {
    const double used = c.active + c.wired + c.compressor;
    const double total = used + c.free + c.inactive;
    if (!(total > 0))
        return 0;
    return std::clamp(used / total, 0.0, 1.0);
}

double swapWrittenMB(qint64 pageSize, double pageouts) {
    return double(pageSize) * pageouts * 9.5367431640625e-7;
}

double swapWriteMBps(const std::optional<SwapSample>& previous, double writtenMB, const QDateTime& now) {
    if (!previous)
        return 0;
    const double written = std::max(writtenMB - previous->writtenMB, 0.0);
    const double elapsed = std::max(double(previous->date.msecsTo(now)) / 1000.0, 1.0);
    return written / elapsed;
}

std::optional<qint64> batteryCapacityPercent(std::optional<qint64> maxCapacity, std::optional<qint64> designCapacity) {
    if (!maxCapacity || !designCapacity || *designCapacity < 1)
        return std::nullopt;
    const double percent = std::round(double(*maxCapacity) / double(*designCapacity) * 100.0);
    if (!std::isfinite(percent) || std::abs(percent) >= double(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(percent);
}

} // namespace ReadingFormulas
