/*
 * Checks how Linux proc and sys files become the memory, disk, battery and thermal readings of the
 * telemetry probes. Most tests call the parsing functions of LinuxProbeReaders on recorded laptop
 * and desktop trees, or on small trees written to a temporary folder when a case needs special
 * content. The last test goes through LinuxTelemetryProbes, which joins these readers behind the
 * probe functions. Disk activity is the reading with memory: it compares two calls on the same
 * probe object, so that test swaps the counter file and moves a clock of its own between them.
 * Missing files must lead to neutral values or a fallback.
 */
#include "TelemetryFixtures.h"

#include "telemetry/LinuxProbeReaders.h"
#include "telemetry/LinuxTelemetryProbes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Path inside the recorded laptop tree, which has a battery and thermal zones; the desktop tree
// has neither a system battery nor a zone temperature.
QString laptop(const QString& relative) {
    return fixturePath(QStringLiteral("linux/laptop/") + relative);
}
QString desktop(const QString& relative) {
    return fixturePath(QStringLiteral("linux/desktop/") + relative);
}

} // namespace

TEST(LinuxMemory, MapsMeminfoOntoThePageCounters) {
    const auto meminfo = LinuxProbeReaders::parseKeyValues(readFixture(QStringLiteral("linux/laptop/proc/meminfo")));
    // The key keeps its parentheses, so it stays apart from the plain Active line. HugePages_Total
    // carries no kB unit and must be read all the same.
    EXPECT_EQ(meminfo.value(QStringLiteral("Active(anon)")), 5000000);
    EXPECT_EQ(meminfo.value(QStringLiteral("HugePages_Total")), 0);
    const std::optional<VmCounters> counters = LinuxProbeReaders::memoryCounters(meminfo);
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->active, 7000000);
    EXPECT_EQ(counters->inactive, 5000000);
    EXPECT_EQ(counters->free, 1000000);
    EXPECT_EQ(counters->compressor, 500000);
    // The counters must add up to the total of 16,000,000: 7,000,000 + 5,000,000 + 1,000,000 +
    // 500,000 leaves 2,500,000.
    EXPECT_EQ(counters->wired, 2500000); // the rest of MemTotal
    EXPECT_DOUBLE_EQ(LinuxProbeReaders::memoryUsageRatio(meminfo), 0.625);

    // Without MemAvailable the ratio comes from the counters: 3 active + 4 wired of 10.
    const auto older = LinuxProbeReaders::parseKeyValues(readFixture(QStringLiteral("linux/desktop/proc/meminfo")));
    EXPECT_DOUBLE_EQ(LinuxProbeReaders::memoryUsageRatio(older), 0.7);
    // Without figures there are no counters at all, but the usage ratio still has to be a number,
    // hence 0.
    EXPECT_FALSE(LinuxProbeReaders::memoryCounters({}));
    EXPECT_EQ(LinuxProbeReaders::memoryUsageRatio({}), 0);
}

TEST(LinuxMemory, PressureAndSwapComeFromMeminfoAndVmstat) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const MemorySignals first = LinuxProbeReaders::memorySignals(laptop(QStringLiteral("proc")), 4096, {}, 0, now);
    EXPECT_NEAR(first.pressurePercent, 21.875, 1e-9);
    // The page size passed in matters: 2560 x 4096 bytes = 10,485,760, which is 10 MB of 1024 x
    // 1024 bytes. No earlier sample was given, so the rate is 0.
    EXPECT_DOUBLE_EQ(first.swapWrittenMB, 10.0); // 2560 pages of 4 KiB swapped out
    EXPECT_DOUBLE_EQ(first.swapWriteMBps, 0);

    // The earlier sample holds 6 MB from two seconds before: (10 - 6) / 2 = 2 MB/s.
    const MemorySignals later = LinuxProbeReaders::memorySignals(laptop(QStringLiteral("proc")), 4096,
                                                                 SwapSample{now.addSecs(-2), 6.0}, 0, now);
    EXPECT_DOUBLE_EQ(later.swapWriteMBps, 2.0);

    // With neither file present, the caller's fallback of 37.5 is returned as the pressure and the
    // swap total is 0.
    QTemporaryDir empty;
    const MemorySignals missing = LinuxProbeReaders::memorySignals(empty.path(), 4096, {}, 37.5, now);
    EXPECT_DOUBLE_EQ(missing.pressurePercent, 37.5);
    EXPECT_DOUBLE_EQ(missing.swapWrittenMB, 0);
}

// The stall share is the avg10 figure of the "some" line: 42.5 here, not the 20 of the "full"
// line. Swap in use counts for half its share, so 1000 of 2000 kB gives 25. The larger figure
// wins; the two are not added up.
TEST(LinuxMemory, PressureIsTheKernelStallShareRaisedBySwapInUse) {
    const QString stalled = QStringLiteral("some avg10=42.50 avg60=10.00 avg300=2.00 total=123456\n"
                                           "full avg10=20.00 avg60=5.00 avg300=1.00 total=6543\n");
    const QString calm = QStringLiteral("some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
                                        "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    const QString noSwap = QStringLiteral("MemTotal: 1000 kB\nMemFree: 900 kB\nActive: 50 kB\nSwapTotal: 0 kB\n");
    const QString halfSwap = QStringLiteral("MemTotal: 1000 kB\nMemFree: 900 kB\nActive: 50 kB\n"
                                            "SwapTotal: 2000 kB\nSwapFree: 1000 kB\n");
    struct Case {
        const char* name;
        QString meminfo;
        // No value means the file isn't written, which differs from a file whose content can't be
        // read as a number. Both end in the page counter estimate of 1.8.
        std::optional<QString> pressure;
        double expected;
    };
    const Case cases[] = {
        {"stall share", noSwap, stalled, 42.5},
        {"calm kernel, no swap", noSwap, calm, 0},
        {"swap in use counts half", halfSwap, calm, 25},
        {"stall above swap", halfSwap, stalled, 42.5},
        // Without the kernel's figure the page counters stand in: 100 of 1000 neither free nor speculative.
        {"no pressure file", noSwap, std::nullopt, (1.0 - 900.0 / 1000.0) * 18.0},
        {"garbled pressure file", noSwap, QStringLiteral("some avg10=lots\n"), (1.0 - 900.0 / 1000.0) * 18.0},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so a pressure file from one case can't be found by the next.
        QTemporaryDir root;
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("pressure"))));
        QFile meminfo(root.filePath(QStringLiteral("meminfo")));
        ASSERT_TRUE(meminfo.open(QIODevice::WriteOnly));
        meminfo.write(c.meminfo.toUtf8());
        // Writes are buffered, so the file is closed before the reader opens it. The pressure file
        // is closed when its block ends.
        meminfo.close();
        if (c.pressure) {
            QFile pressure(root.filePath(QStringLiteral("pressure/memory")));
            ASSERT_TRUE(pressure.open(QIODevice::WriteOnly));
            pressure.write(c.pressure->toUtf8());
        }
        // The trailing underscore keeps the name apart from Qt's signals keyword, which is a
        // macro.
        const MemorySignals signals_ =
            LinuxProbeReaders::memorySignals(root.path(), 4096, {}, 0, QDateTime::fromSecsSinceEpoch(1'700'000'000));
        EXPECT_NEAR(signals_.pressurePercent, c.expected, 1e-9) << c.name;
    }
    // A text without a "some" line gives no value instead of 0; a 0 would pass for a calm system
    // and keep the page counters from standing in.
    EXPECT_EQ(LinuxProbeReaders::memoryStallPercent(QString()), std::nullopt);
    EXPECT_EQ(LinuxProbeReaders::memoryStallPercent(QStringLiteral("full avg10=3.00\n")), std::nullopt);
}

TEST(LinuxDisks, CountWholePhysicalDisksBetweenTwoReadings) {
    const QSet<QString> disks = LinuxProbeReaders::physicalDisks(laptop(QStringLiteral("sys")));
    EXPECT_EQ(disks, (QSet<QString>{QStringLiteral("nvme0n1"), QStringLiteral("sda")}));

    QTemporaryDir root;
    // The proc folder is a temporary copy because its counters are replaced during the test; the
    // list of disks still comes from the recorded sys tree.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("proc"))));
    const QString diskstats = root.filePath(QStringLiteral("proc/diskstats"));
    ASSERT_TRUE(QFile::copy(laptop(QStringLiteral("proc/diskstats")), diskstats));
    // The probe reads this variable through the clock function, so adding two seconds gives an
    // exact interval with no real wait.
    auto now = std::chrono::steady_clock::time_point{} + 100s;
    LinuxTelemetryProbes probes(root.filePath(QStringLiteral("proc")), laptop(QStringLiteral("sys")),
                                [&now] { return now; });

    // The first call has nothing to compare with. It returns 0 and stores the counters as the
    // baseline for the next one.
    const DiskActivity first = probes.diskActivity(); // no earlier reading
    EXPECT_EQ(first.readMBps, 0);
    EXPECT_EQ(first.writeMBps, 0);

    // QFile::copy doesn't overwrite an existing file, so the old counters have to be removed
    // first.
    ASSERT_TRUE(QFile::remove(diskstats));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("linux/diskstats-laptop-after.txt")), diskstats));
    now += 2s;
    // 20480 + 2048 sectors read (11 MiB) and 8192 written (4 MiB) in 2 s; partitions, loop and mapper devices
    // moved too and count nothing.
    const DiskActivity second = probes.diskActivity();
    // A sector is 512 bytes: 22,528 sectors make 11 MiB and 8192 make 4 MiB. Spread over two
    // seconds that is 5.5 and 2.
    EXPECT_DOUBLE_EQ(second.readMBps, 5.5);
    EXPECT_DOUBLE_EQ(second.writeMBps, 2.0);

    // A counter that went back (a disk replaced) gives 0, never a negative rate.
    ASSERT_TRUE(QFile::remove(diskstats));
    ASSERT_TRUE(QFile::copy(laptop(QStringLiteral("proc/diskstats")), diskstats));
    now += 2s;
    const DiskActivity third = probes.diskActivity();
    EXPECT_EQ(third.readMBps, 0);
    EXPECT_EQ(third.writeMBps, 0);
}

TEST(LinuxPowerSupply, ReadsTheSystemBatteryOfALaptopAndNoneOfADesktop) {
    const std::optional<LinuxProbeReaders::Battery> battery =
        LinuxProbeReaders::systemBattery(laptop(QStringLiteral("sys")));
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->name, QStringLiteral("BAT0"));
    const BatterySignals readings = LinuxProbeReaders::batterySignals(battery);
    EXPECT_EQ(readings.cycleCount, 312);
    EXPECT_EQ(readings.maxCapacityPercent, 90);
    EXPECT_EQ(LinuxProbeReaders::batteryStatusText(battery), QStringLiteral("BAT0 85%; discharging; 3:00 remaining"));

    // The desktop has only a mouse's battery, which is not the machine's.
    const auto none = LinuxProbeReaders::systemBattery(desktop(QStringLiteral("sys")));
    EXPECT_FALSE(none);
    // Having no battery leaves the readings absent instead of 0, because 0 cycles would score like
    // a brand-new battery.
    EXPECT_FALSE(LinuxProbeReaders::batterySignals(none).cycleCount);
    EXPECT_EQ(LinuxProbeReaders::batteryStatusText(none), QStringLiteral("N/A"));
}

// Covers a battery described by charge files, with neither a cycle count nor a charge percentage.
// Capacity is the full charge over the design charge, 3,000,000 / 4,000,000 = 75 %. The missing
// percentage is left out of the status text, and "Full" becomes "charged".
TEST(LinuxPowerSupply, ChargeBasedBatteriesAndStatusWords) {
    QTemporaryDir root;
    // The name doesn't begin with BAT, so the battery has to be recognised by the content of its
    // files.
    const QString folder = root.filePath(QStringLiteral("class/power_supply/CMB1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [&folder](const char* name, const char* value) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(value);
    };
    // Values end in a line break, as they do in sysfs, and the reader has to cope with it.
    write("type", "Battery\n");
    write("status", "Full\n");
    write("charge_full", "3000000\n");
    write("charge_full_design", "4000000\n");
    const auto battery = LinuxProbeReaders::systemBattery(root.path());
    ASSERT_TRUE(battery);
    EXPECT_EQ(LinuxProbeReaders::batterySignals(battery).maxCapacityPercent, 75);
    EXPECT_FALSE(LinuxProbeReaders::batterySignals(battery).cycleCount);
    EXPECT_EQ(LinuxProbeReaders::batteryStatusText(battery), QStringLiteral("CMB1; charged"));
}

// Zones without a temperature are passed over, and a machine that has none at all gets N/A instead
// of an empty text.
TEST(LinuxThermal, JoinsTheFirstTwoZonesWithATemperature) {
    EXPECT_EQ(LinuxProbeReaders::thermalText(laptop(QStringLiteral("sys"))),
              QStringLiteral("acpitz 45.0 °C | x86_pkg_temp 52.5 °C"));
    EXPECT_EQ(LinuxProbeReaders::thermalText(desktop(QStringLiteral("sys"))), QStringLiteral("N/A"));
}

// Linux has no Rosetta, so the Intel share is 0 although two entries were counted. SSD figures
// stay absent, which the scoring treats as unknown, not as bad.
TEST(LinuxProbes, FillTheSameRecordsAsTheMacTools) {
    LinuxTelemetryProbes probes(laptop(QStringLiteral("proc")), laptop(QStringLiteral("sys")));
    const RosettaSignals rosetta = probes.rosettaSignals();
    EXPECT_EQ(rosetta.intelRatioPercent, 0);
    EXPECT_EQ(rosetta.intelCount, 0);
    EXPECT_EQ(rosetta.totalCount, 2);
    EXPECT_FALSE(probes.ssdSignals().writtenTB);
    EXPECT_FALSE(probes.ssdSignals().healthPercent);
    EXPECT_DOUBLE_EQ(probes.memoryUsageRatio(), 0.625);
    EXPECT_EQ(probes.batteryStatus(), QStringLiteral("BAT0 85%; discharging; 3:00 remaining"));

    QTemporaryDir nothing;
    // Both roots are an empty folder. The probes must still answer with 0 or N/A, so a system
    // lacking these files doesn't break a refresh.
    LinuxTelemetryProbes bare(nothing.path(), nothing.path());
    EXPECT_EQ(bare.memoryUsageRatio(), 0);
    EXPECT_EQ(bare.batteryStatus(), QStringLiteral("N/A"));
    EXPECT_EQ(bare.thermalStatus(), QStringLiteral("N/A"));
    EXPECT_EQ(bare.diskActivity().readMBps, 0);
}
