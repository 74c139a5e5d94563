/*
 * Splits a capacity into used and available space; a total of 0 reads as 0 percent, not a division
 * by zero.
 */
#include "platform/VolumeUsage.h"

#include <algorithm>

VolumeUsage volumeUsage(quint64 total, quint64 available) {
    VolumeUsage usage;
    usage.total = total;
    usage.available = std::min(available, total);
    usage.used = total - usage.available;
    usage.percent = total == 0 ? 0.0 : double(usage.used) / double(total) * 100.0;
    return usage;
}
