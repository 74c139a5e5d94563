#pragma once

#include <QDateTime>

#include <optional>

// The swap total seen at the previous health refresh, to turn the next total into a write rate.
struct SwapSample {
    QDateTime date;
    double writtenMB = 0;
};

// Stored health readings and sub-scores. The default value is what the cockpit shows before the first
// refresh, so the sub-scores start at plausible figures, not at zero.
struct MacHealthSignals {
    double memoryPressurePercent = 0;
    double swapWriteMBps = 0;
    std::optional<double> ssdWrittenTB;
    double ssdHealthPercent = 90;
    std::optional<qint64> batteryCycleCount;
    std::optional<qint64> batteryMaxCapacityPercent;
    double rosettaIntelRatioPercent = 0;
    double ramScore = 90;
    double ssdScore = 90;
    double batteryScore = 90;
    double rosettaScore = 100;
    double spaceScore = 90;
    std::optional<SwapSample> lastSwapSample;
};
