#include "telemetry/MacTelemetryProbes.h"

#include "telemetry/MacProbeParsers.h"
#include "telemetry/ProbeCommandRunner.h"
#include "telemetry/ReadingFormulas.h"

using namespace std::chrono_literals;

namespace {

std::optional<QString> combinedOutput(const QString& tool, const QStringList& arguments,
                                      std::chrono::milliseconds timeout) {
    const std::optional<ProbeOutput> output = ProbeCommandRunner::runCommand(tool, arguments, timeout);
    if (!output)
        return std::nullopt;
    return output->combined();
}

} // namespace

MacTelemetryProbes::MacTelemetryProbes(SystemLayout layout) : m_layout(std::move(layout)) {}

MemorySignals MacTelemetryProbes::memorySignals(const std::optional<SwapSample>& previous, double fallbackPercent,
                                                const QDateTime& now) const {
    const std::optional<QString> report = combinedOutput(m_layout.vmStat, {}, 3s);
    if (!report)
        return MemorySignals{fallbackPercent, 0, 0};
    return MacProbeParsers::memorySignals(*report, previous, now);
}

BatterySignals MacTelemetryProbes::batterySignals() const {
    const QStringList arguments = {QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("AppleSmartBattery")};
    const std::optional<QString> listing = combinedOutput(m_layout.ioreg, arguments, 4s);
    if (!listing)
        return {};
    return MacProbeParsers::batterySignals(*listing);
}

RosettaSignals MacTelemetryProbes::rosettaSignals() const {
    const QStringList arguments = {QStringLiteral("-A"), QStringLiteral("-o"), QStringLiteral("pid=,comm=")};
    const std::optional<QString> listing = combinedOutput(m_layout.ps, arguments, 6s);
    if (!listing)
        return {};
    RosettaSignals result;
    for (const MacProbeParsers::ProcessEntry& entry : MacProbeParsers::processEntries(*listing)) {
        ++result.totalCount;
        // -b keeps the echoed path out of the text; after "--" a name starting with a dash is only an operand.
        const QStringList fileArguments = {QStringLiteral("-b"), QStringLiteral("--"), entry.executable};
        const std::optional<QString> description = combinedOutput(m_layout.file, fileArguments, 2s);
        if (description && MacProbeParsers::describesIntelOnlyExecutable(*description))
            ++result.intelCount;
    }
    if (result.totalCount >= 1)
        result.intelRatioPercent = double(result.intelCount) / double(result.totalCount) * 100.0;
    return result;
}

SsdSignals MacTelemetryProbes::ssdSignals() const {
    // smartctl is looked for where package managers put it, and run directly: no shell reads a command line.
    for (const QString& smartctl : m_layout.smartctlCandidates) {
        if (!ProbeCommandRunner::isExecutableFile(smartctl))
            continue;
        const std::optional<QString> attributes =
            combinedOutput(smartctl, {QStringLiteral("-A"), QStringLiteral("disk0")}, 8s);
        if (!attributes)
            return {};
        return MacProbeParsers::ssdSignals(*attributes);
    }
    return {};
}

double MacTelemetryProbes::memoryUsageRatio() const {
    const std::optional<QString> report = combinedOutput(m_layout.vmStat, {}, 3s);
    if (!report)
        return 0;
    return ReadingFormulas::memoryUsageRatio(MacProbeParsers::vmStatCounters(MacProbeParsers::lines(*report)));
}

DiskActivity MacTelemetryProbes::diskActivity() {
    const QStringList arguments = {QStringLiteral("-d"), QStringLiteral("-c"), QStringLiteral("1"),
                                   QStringLiteral("-w"), QStringLiteral("1")};
    const std::optional<ProbeOutput> report = ProbeCommandRunner::runCommand(m_layout.iostat, arguments, 2s);
    if (!report)
        return {};
    return MacProbeParsers::iostatActivity(report->standardOutput);
}

QString MacTelemetryProbes::batteryStatus() const {
    const std::optional<QString> report =
        combinedOutput(m_layout.pmset, {QStringLiteral("-g"), QStringLiteral("batt")}, 3s);
    return report ? MacProbeParsers::pmsetBatteryText(*report) : QStringLiteral("N/A");
}

QString MacTelemetryProbes::thermalStatus() const {
    const std::optional<QString> report =
        combinedOutput(m_layout.pmset, {QStringLiteral("-g"), QStringLiteral("therm")}, 3s);
    return report ? MacProbeParsers::pmsetThermalText(*report) : QStringLiteral("N/A");
}
