#include "telemetry/TelemetryProbes.h"

#include "telemetry/LinuxTelemetryProbes.h"
#include "telemetry/MacTelemetryProbes.h"
#include "telemetry/ProbeCommandRunner.h"

#include <stdlib.h>

LoadAverage TelemetryProbes::loadAverage() const {
    double values[3] = {0, 0, 0};
    if (::getloadavg(values, 3) != 3)
        return {};
    return LoadAverage{values[0], values[1], values[2]};
}

std::shared_ptr<TelemetryProbes> TelemetryProbes::forMachine(const SystemLayout& layout) {
    if (ProbeCommandRunner::isExecutableFile(layout.vmStat))
        return std::make_shared<MacTelemetryProbes>(layout);
    return std::make_shared<LinuxTelemetryProbes>(layout.procRoot, layout.sysRoot);
}
