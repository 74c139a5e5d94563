/*
 * Runs the Mac probes end to end against shell scripts in a temporary folder. FakeMacTools points
 * the tool paths of a SystemLayout into that folder, a test writes the scripts it wants, and the
 * probes built from the layout start them and parse what they print. A path without a script is a
 * tool that is not installed, which is how the default values are reached. Where the arguments
 * matter, a script writes them to a log that the test reads once the probe has returned. The last
 * test covers the choice between Mac and Linux probes.
 */
#include "TelemetryFixtures.h"

#include "support/TestFiles.h"
#include "telemetry/LinuxTelemetryProbes.h"
#include "telemetry/MacTelemetryProbes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A layout whose tools all live in a temporary folder, where nothing exists until a test writes it.
struct FakeMacTools {
    // The folder is deleted with this object, so it has to outlive the probe calls that run its
    // scripts.
    QTemporaryDir dir;
    SystemLayout layout;

    FakeMacTools() {
        layout.vmStat = dir.filePath(QStringLiteral("vm_stat"));
        layout.iostat = dir.filePath(QStringLiteral("iostat"));
        layout.pmset = dir.filePath(QStringLiteral("pmset"));
        layout.ioreg = dir.filePath(QStringLiteral("ioreg"));
        layout.ps = dir.filePath(QStringLiteral("ps"));
        layout.file = dir.filePath(QStringLiteral("file"));
        // The order counts: a test that writes only the second path shows that the search goes on
        // after a miss.
        layout.smartctlCandidates = {dir.filePath(QStringLiteral("sbin/smartctl")),
                                     dir.filePath(QStringLiteral("bin/smartctl"))};
    }

    // The extra commands run after the fixture is printed, so their output comes last. The path
    // sits in single quotes, which allows blanks in it but not an apostrophe.
    void printsFixture(const QString& tool, const QString& fixture, const QByteArray& extra = {}) const {
        writeShellScript(tool, "cat '" + fixturePath(fixture).toUtf8() + "'\n" + extra);
    }
    QString logPath() const { return dir.filePath(QStringLiteral("calls.log")); }
    // Also empty when no script has written to the log yet, because the file cannot be opened
    // then.
    QString log() const { return readFile(logPath()); }

    static QString readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

TEST(MacProbes, CountIntelOnlyProcessesHandingEachPathAsOneOperand) {
    FakeMacTools tools;
    tools.printsFixture(tools.layout.ps, QStringLiteral("ps/processes.txt"));
    // Each call adds one line to the log, with a bar after each argument, so a path split at its
    // blanks would show extra bars. The answer depends on the third argument, the path, and the
    // first matching pattern wins.
    writeShellScript(tools.layout.file, "printf '%s|' \"$@\" >> '" + tools.logPath().toUtf8() + "'; echo >> '" +
                                            tools.logPath().toUtf8() +
                                            "'\n"
                                            "case \"$3\" in\n"
                                            "  *Universal*) echo 'Mach-O universal binary [x86_64] [arm64]' ;;\n"
                                            "  *Intel*|*intel*) echo 'Mach-O 64-bit executable x86_64' ;;\n"
                                            "  *) echo 'Mach-O 64-bit executable arm64' ;;\n"
                                            "esac\n");
    const RosettaSignals rosetta = MacTelemetryProbes(tools.layout).rosettaSignals();
    EXPECT_EQ(rosetta.totalCount, 5);
    // The two are "Old Intel Tool" and "-dash-intel"; 2 of 5 processes make 40 percent.
    EXPECT_EQ(rosetta.intelCount, 2);
    EXPECT_DOUBLE_EQ(rosetta.intelRatioPercent, 40);
    const QStringList calls = tools.log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(calls.size(), 5);
    EXPECT_EQ(calls.at(2), QStringLiteral("-b|--|/Applications/Old Intel Tool.app/Contents/MacOS/Old Intel Tool|"));
    // The -- ends the options, so that file takes a name with a leading dash as a path.
    EXPECT_EQ(calls.at(4), QStringLiteral("-b|--|-dash-intel|"));
}

TEST(MacProbes, GiveTheirDefaultsWhenTheToolsAreMissing) {
    FakeMacTools tools;
    const MacTelemetryProbes probes(tools.layout);
    // The second argument is the pressure to report when vm_stat gives nothing, so 42.5 comes back
    // unchanged; the swap values have no such fallback and are 0.
    const MemorySignals memory = probes.memorySignals(std::nullopt, 42.5, QDateTime::currentDateTime());
    EXPECT_DOUBLE_EQ(memory.pressurePercent, 42.5);
    EXPECT_DOUBLE_EQ(memory.swapWriteMBps, 0);
    EXPECT_DOUBLE_EQ(memory.swapWrittenMB, 0);
    EXPECT_FALSE(probes.batterySignals().cycleCount);
    EXPECT_EQ(probes.rosettaSignals().totalCount, 0);
    EXPECT_FALSE(probes.ssdSignals().writtenTB);
    EXPECT_EQ(probes.memoryUsageRatio(), 0);
    EXPECT_EQ(probes.batteryStatus(), QStringLiteral("N/A"));
    EXPECT_EQ(probes.thermalStatus(), QStringLiteral("N/A"));
}

TEST(MacProbes, ReadTheirToolsReports) {
    FakeMacTools tools;
    tools.printsFixture(tools.layout.vmStat, QStringLiteral("vm_stat/apple-silicon.txt"));
    tools.printsFixture(tools.layout.ioreg, QStringLiteral("ioreg/battery.txt"));
    // A warning on standard error never becomes the report's last line.
    tools.printsFixture(tools.layout.iostat, QStringLiteral("iostat/one-disk.txt"), "echo 'iostat: warning 7 8 9' >&2");
    // One script serves both pmset reports and picks by its second argument, so a call with the
    // arguments in another order would print nothing.
    writeShellScript(tools.layout.pmset, "case \"$2\" in\n"
                                         "  batt) cat '" +
                                             fixturePath(QStringLiteral("pmset/batt-laptop.txt")).toUtf8() +
                                             "' ;;\n"
                                             "  therm) cat '" +
                                             fixturePath(QStringLiteral("pmset/therm.txt")).toUtf8() +
                                             "' ;;\n"
                                             "esac\n");
    // smartctl is found in the second place it is looked for, and run with its arguments only.
    writeShellScript(tools.layout.smartctlCandidates.at(1),
                     "echo \"$*\" > '" + tools.logPath().toUtf8() + "'; cat '" +
                         fixturePath(QStringLiteral("smartctl/nvme.txt")).toUtf8() + "'");

    MacTelemetryProbes probes(tools.layout);
    const MemorySignals memory = probes.memorySignals(std::nullopt, 0, QDateTime::currentDateTime());
    // 100000 compressor pages of 600000: 26.67 points, plus 18 x (1 - 10000 / 600000).
    EXPECT_NEAR(memory.pressurePercent, 100000.0 / 600000.0 * 160.0 + (1.0 - 10000.0 / 600000.0) * 18.0, 1e-9);
    EXPECT_DOUBLE_EQ(memory.swapWrittenMB, 1.0);
    // Active, wired and compressor pages make 400000. The total leaves out the 5000 speculative
    // pages, unlike the 600000 used for pressure.
    EXPECT_NEAR(probes.memoryUsageRatio(), 400000.0 / 595000.0, 1e-12);
    EXPECT_EQ(probes.batterySignals().maxCapacityPercent, 80);
    const DiskActivity disk = probes.diskActivity();
    // Had the warning been joined to the report, its last two fields, 8 and 9, would turn up here
    // as the rates.
    EXPECT_DOUBLE_EQ(disk.readMBps, 12);
    EXPECT_DOUBLE_EQ(disk.writeMBps, 0.26);
    EXPECT_TRUE(probes.batteryStatus().startsWith(QStringLiteral("-InternalBattery-0")));
    EXPECT_TRUE(probes.thermalStatus().contains(QStringLiteral(" | ")));
    EXPECT_EQ(probes.ssdSignals().writtenTB, 6.32);
    // The script overwrites the log on each run, so this shows the arguments of its latest run.
    EXPECT_EQ(tools.log().trimmed(), QStringLiteral("-A disk0"));
}

TEST(TelemetryBackend, IsTheMacToolsOnlyWhereVmStatRuns) {
    FakeMacTools tools;
    EXPECT_TRUE(std::dynamic_pointer_cast<LinuxTelemetryProbes>(TelemetryProbes::forMachine(tools.layout)));
    // The script prints nothing: the choice does not depend on a readable report. It is made anew
    // on each call, so the same layout now gives the other type.
    writeShellScript(tools.layout.vmStat, "exit 0");
    EXPECT_TRUE(std::dynamic_pointer_cast<MacTelemetryProbes>(TelemetryProbes::forMachine(tools.layout)));
}
