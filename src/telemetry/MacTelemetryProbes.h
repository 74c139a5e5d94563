#pragma once

#include "telemetry/TelemetryProbes.h"

// The macOS backend: each reading comes from a system tool (absolute paths from the layout) and its parser.
class MacTelemetryProbes final : public TelemetryProbes {
public:
    explicit MacTelemetryProbes(SystemLayout layout);

    MemorySignals memorySignals(const std::optional<SwapSample>& previous, double fallbackPercent,
                                const QDateTime& now) const override;
    BatterySignals batterySignals() const override;
    RosettaSignals rosettaSignals() const override;
    SsdSignals ssdSignals() const override;

    double memoryUsageRatio() const override;
    DiskActivity diskActivity() override;
    QString batteryStatus() const override;
    QString thermalStatus() const override;

private:
    SystemLayout m_layout;
};
