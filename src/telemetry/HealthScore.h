#pragma once

#include "telemetry/ProbeReadings.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// Sub-scores (0...100) from the readings of one refresh, and the weighted 0...100 health score.
namespace HealthScore {

double ramScore(double pressurePercent, double swapWriteMBps);
double ssdScore(const SsdSignals& ssd);
double batteryScore(const BatterySignals& battery);
double rosettaScore(double intelRatioPercent);
double spaceScore(double cacheGB);

// The stored readings and sub-scores of a snapshot; `now` dates the swap total for the next refresh's rate.
MacHealthSignals signalsFrom(const HealthSnapshot& snapshot, const QDateTime& now);

// "BASE" 100, the five weighted sub-scores rounded, and "TOTAL": the rounded weighted sum of the unrounded
// sub-scores, so it may differ from the sum of the entries above it.
QList<std::pair<QString, qint64>> breakdown(const MacHealthSignals& healthSignals);
qint64 total(const MacHealthSignals& healthSignals);

} // namespace HealthScore
