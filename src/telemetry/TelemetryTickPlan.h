#pragma once

#include <QtGlobal>

// What one sampling tick of the telemetry sampler does besides load and disk activity. Ticks count dashboard
// samples only, from 0: the battery and thermal texts every 12th, a health refresh every 5th, both on the first.
struct TelemetryTickPlan {
    bool readsBatteryAndThermal = false;
    bool refreshesHealth = false;

    static TelemetryTickPlan forTick(qint64 tick) { return {tick % 12 == 0, tick % 5 == 0}; }
};
