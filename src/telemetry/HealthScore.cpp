/*
 * Turns the readings of one refresh into five sub-scores and a weighted total. signalsFrom runs
 * first and stores readings and sub-scores together; breakdown and total then work from that
 * stored record alone, so they can be called again without new probes. Missing SSD or battery
 * readings get fixed substitute scores, so the total can still be formed.
 */
#include "telemetry/HealthScore.h"

#include <algorithm>
#include <cmath>

namespace {

// The five weights add up to 1, which keeps the weighted sum of 0 to 100 scores within 0 to 100;
// changing one means adjusting another.
constexpr double ramWeight = 0.25;
constexpr double ssdWeight = 0.25;
constexpr double batteryWeight = 0.25;
constexpr double rosettaWeight = 0.15;
constexpr double spaceWeight = 0.10;
constexpr double ssdHealthWhenUnknown = 90;

// Halves away from zero, like std::round; a figure that is not a number counts 0.
qint64 rounded(double value) {
    return std::isfinite(value) ? qint64(std::round(value)) : 0;
}

double clampScore(double value) {
    // NaN is handled first because std::clamp would hand it back unchanged.
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 100.0);
}

} // namespace

namespace HealthScore {

// The base stays 100 below 15% pressure, falls to 60 at 50% and to 5 at 100%; the two slopes meet
// at 60, so there is no jump. At 75% it is 60 - 55 * 0.5 = 32.5.
double ramScore(double p, double swapWriteMBps) {
    double base = 100;
    if (p > 50)
        base = std::max(60.0 - 55.0 * std::min((p - 50.0) / 50.0, 1.0), 5.0);
    else if (p >= 15)
        base = std::max(100.0 - 40.0 * (p - 15.0) / 35.0, 60.0);
    // Costs 8 points per MB/s, at most 35, a limit reached at 4.375 MB/s. At 50% pressure and 2
    // MB/s the score is 60 - 16 = 44.
    const double penalty = std::min(8.0 * swapWriteMBps, 35.0);
    return clampScore(base - penalty);
}

double ssdScore(const SsdSignals& ssd) {
    return ssd.healthPercent.value_or(ssdHealthWhenUnknown);
}

double batteryScore(const BatterySignals& battery) {
    if (!battery.cycleCount || !battery.maxCapacityPercent)
        return 85;
    const double cycles = double(*battery.cycleCount);
    const double capacity = double(*battery.maxCapacityPercent);
    // Either limit alone decides: 1001 cycles score 35 whatever the capacity, while 1000 cycles at
    // 80% still take the formula below and give 72.
    if (cycles > 1000 || capacity < 80)
        return 35;
    const double wear = std::max(100.0 - 40.0 * cycles / 1000.0, 0.0);
    // 300 cycles and 90% capacity: wear is 88, so 0.4 * 88 + 0.6 * 90 = 89.2.
    return std::min(0.4 * wear + 0.6 * std::min(capacity, 100.0), 100.0);
}

double rosettaScore(double intelRatioPercent) {
    return clampScore(100.0 - intelRatioPercent);
}

double spaceScore(double cacheGB) {
    // Loses 4 points per GB, then drops to a flat 20 from 20 GB on: 5 GB scores 80, 19 GB 24, 20
    // GB 20.
    const double score = 4.0 * cacheGB < 80.0 ? std::min(100.0 - 4.0 * cacheGB, 100.0) : 20.0;
    return std::isnan(score) ? 0 : std::max(score, 0.0);
}

MacHealthSignals signalsFrom(const HealthSnapshot& snapshot, const QDateTime& now) {
    MacHealthSignals result;
    result.memoryPressurePercent = snapshot.memory.pressurePercent;
    result.swapWriteMBps = snapshot.memory.swapWriteMBps;
    result.ssdWrittenTB = snapshot.ssd.writtenTB;
    // The same substitute as in ssdScore, so the stored percentage and the stored score agree.
    result.ssdHealthPercent = snapshot.ssd.healthPercent.value_or(ssdHealthWhenUnknown);
    result.batteryCycleCount = snapshot.battery.cycleCount;
    result.batteryMaxCapacityPercent = snapshot.battery.maxCapacityPercent;
    result.rosettaIntelRatioPercent = snapshot.rosetta.intelRatioPercent;
    result.ramScore = ramScore(snapshot.memory.pressurePercent, snapshot.memory.swapWriteMBps);
    result.ssdScore = ssdScore(snapshot.ssd);
    result.batteryScore = batteryScore(snapshot.battery);
    result.rosettaScore = rosettaScore(snapshot.rosetta.intelRatioPercent);
    result.spaceScore = spaceScore(snapshot.cacheGB);
    result.lastSwapSample = SwapSample{now, snapshot.memory.swapWrittenMB};
    return result;
}

QList<std::pair<QString, qint64>> breakdown(const MacHealthSignals& s) {
    // Summed before rounding. With RAM, SSD and battery at 90 and the others at 100, the entries
    // read 23, 23, 23, 15 and 10, which add up to 94, while the total is 92.5, rounded to 93.
    const double weighted = s.ramScore * ramWeight + s.ssdScore * ssdWeight + s.batteryScore * batteryWeight +
                            s.rosettaScore * rosettaWeight + s.spaceScore * spaceWeight;
    return {
        {QStringLiteral("BASE"), 100},
        {QStringLiteral("RAM"), rounded(s.ramScore * ramWeight)},
        {QStringLiteral("SSD"), rounded(s.ssdScore * ssdWeight)},
        {QStringLiteral("BATT"), rounded(s.batteryScore * batteryWeight)},
        {QStringLiteral("ROSETTA"), rounded(s.rosettaScore * rosettaWeight)},
        {QStringLiteral("ESPACE"), rounded(s.spaceScore * spaceWeight)},
        {QStringLiteral("TOTAL"), std::clamp<qint64>(rounded(weighted), 0, 100)},
    };
}

qint64 total(const MacHealthSignals& healthSignals) {
    // Takes the last entry, so "TOTAL" must stay at the end of the list.
    return breakdown(healthSignals).last().second;
}

} // namespace HealthScore
