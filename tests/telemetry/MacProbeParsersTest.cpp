/*
 * Checks the parsers that turn the text printed by vm_stat, ioreg, ps, file, smartctl, iostat and
 * pmset into numbers and short status texts, without running those tools. Fixture files give the
 * usual shape of a report; strings written in the tests give the edges, such as a missing line, a
 * word where digits belong or a number too large to hold. An unreadable value shows in two ways:
 * vm_stat counters and disk rates fall to 0, while battery and SSD values are empty optionals, so
 * that "unknown" stays apart from a real 0.
 */
#include "TelemetryFixtures.h"

#include "telemetry/MacProbeParsers.h"

#include <gtest/gtest.h>

using namespace MacProbeParsers;

TEST(VmStatReport, ReadsEachCounterFromItsOwnLine) {
    const QStringList report = lines(readFixture(QStringLiteral("vm_stat/apple-silicon.txt")));
    // An empty report would turn each counter below into 0, so the test stops here and points at
    // the fixture instead.
    ASSERT_FALSE(report.isEmpty());
    // "Pages active" is not "Pages inactive", and the compressor's occupied pages are not the pages it stores.
    const VmCounters counters = vmStatCounters(report);
    EXPECT_EQ(counters.active, 200000);
    EXPECT_EQ(counters.inactive, 190000);
    EXPECT_EQ(counters.wired, 100000);
    EXPECT_EQ(counters.compressor, 100000);
    EXPECT_EQ(counters.speculative, 5000);
    // The six counters add up to 600000 pages, the total that the memory pressure of this fixture
    // is divided by.
    EXPECT_EQ(counters.free, 5000);
    EXPECT_EQ(vmStatPageouts(report), 64); // Pageouts, not Swapouts
    EXPECT_EQ(vmStatPageSize(readFixture(QStringLiteral("vm_stat/apple-silicon.txt"))), 16384);
}

TEST(VmStatReport, ValuesAndPageSizeFollowTheirPatterns) {
    // Joining all digits means that blanks or the closing full stop do not cut a number short, but
    // also that a second number on the same line would run into the first.
    const QStringList report = {QStringLiteral("PAGES FREE: 1 2 3."), QStringLiteral("Pages active: none")};
    EXPECT_EQ(vmStatValue(QStringLiteral("pages free"), report), 123); // any case; every digit of the line
    EXPECT_EQ(vmStatValue(QStringLiteral("Pages active"), report), 0); // a line without digits
    EXPECT_EQ(vmStatValue(QStringLiteral("Pageouts"), report), 0);     // no line

    EXPECT_EQ(vmStatPageSize(QStringLiteral("Mach Virtual Memory Statistics: (page size of 4096 bytes)")), 4096);
    EXPECT_FALSE(vmStatPageSize(QStringLiteral("Mach Virtual Memory Statistics:")));
    EXPECT_FALSE(vmStatPageSize(QStringLiteral("(page size of many bytes)")));
    // This number is far past the 64-bit range: the size counts as absent, not as a wrapped value.
    EXPECT_FALSE(vmStatPageSize(QStringLiteral("(page size of 99999999999999999999999 bytes)")));
}

TEST(VmStatReport, GivesPressureAndSwapWritten) {
    // The time is passed in, so the rate below divides by an exact number of seconds and not by
    // what the clock says.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // Only free pages: total 1000, pressure 0; the missing page-size line means 16384, so 64 page-outs are 1 MB.
    const MemorySignals idle = memorySignals(readFixture(QStringLiteral("vm_stat/intel-no-page-size.txt")), {}, now);
    EXPECT_DOUBLE_EQ(idle.pressurePercent, 0);
    EXPECT_DOUBLE_EQ(idle.swapWrittenMB, 1.0);
    EXPECT_DOUBLE_EQ(idle.swapWriteMBps, 0); // a first refresh has no previous sample

    const QString busy =
        QStringLiteral("Pages active: 100.\nPages wired down: 100.\nPages occupied by compressor: 100.\n"
                       "Pages free: 0.\nPageouts: 128.\n");
    // The previous sample is 4 seconds old and holds 1 MB. Now 128 page-outs of 16384 bytes make 2
    // MB, so 1 MB in 4 seconds gives 0.25 MB/s.
    const MemorySignals loaded = memorySignals(busy, SwapSample{now.addSecs(-4), 1.0}, now);
    // The compressor holds 100 of 300 pages, worth 53.33 points, and with no free page the second
    // term adds its full 18: about 71.33.
    EXPECT_NEAR(loaded.pressurePercent, 100.0 / 300.0 * 160.0 + 18.0, 1e-9);
    EXPECT_DOUBLE_EQ(loaded.swapWrittenMB, 2.0);
    EXPECT_DOUBLE_EQ(loaded.swapWriteMBps, 0.25);
}

TEST(IoregListing, ReadsTopLevelKeysOnly) {
    const QString listing = readFixture(QStringLiteral("ioreg/battery.txt"));
    // The nested "BatteryData" dictionary and "AppleRawMaxCapacity" do not match the quoted key form.
    const BatterySignals battery = batterySignals(listing);
    EXPECT_EQ(battery.cycleCount, 250);
    EXPECT_EQ(battery.maxCapacityPercent, 80);

    struct Case {
        const char* listing;
        std::optional<qint64> cycles;
        std::optional<qint64> capacity;
    };
    // Capacity is MaxCapacity as a whole percentage of DesignCapacity. The two results fail
    // separately: a design capacity of 0 empties only the percentage, a missing CycleCount only
    // the count. A key also needs the blanks round its equals sign, which is why
    // "MaxCapacity"=4000 gives no capacity.
    const Case cases[] = {
        {R"("CycleCount" = 250 "MaxCapacity" = 4999 "DesignCapacity" = 10000)", 250, 50}, // 49.99 rounds up
        {R"("CycleCount" = 250 "MaxCapacity" = 4000 "DesignCapacity" = 0)", 250, std::nullopt},
        {R"("MaxCapacity" = 4000 "DesignCapacity" = 5000)", std::nullopt, 80},
        {R"("CycleCount" = Yes "MaxCapacity"=4000 "DesignCapacity" = 5000)", std::nullopt, std::nullopt},
        {R"("CycleCount" = 99999999999999999999)", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const BatterySignals parsed = batterySignals(QString::fromUtf8(c.listing));
        EXPECT_EQ(parsed.cycleCount, c.cycles) << c.listing;
        EXPECT_EQ(parsed.maxCapacityPercent, c.capacity) << c.listing;
    }
}

TEST(ProcessListing, SplitsNumberFromTheWholeExecutableText) {
    const QList<ProcessEntry> entries = processEntries(readFixture(QStringLiteral("ps/processes.txt")));
    // The line with only a process number is skipped; blanks inside a path stay.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries.at(0).pid, QStringLiteral("1"));
    EXPECT_EQ(entries.at(0).executable, QStringLiteral("/sbin/launchd"));
    EXPECT_EQ(entries.at(2).executable,
              QStringLiteral("/Applications/Old Intel Tool.app/Contents/MacOS/Old Intel Tool"));
    // A name may begin with a dash and comes through unchanged, so code that passes it to a tool
    // has to keep it from being read as an option.
    EXPECT_EQ(entries.at(4).executable, QStringLiteral("-dash-intel"));

    // Intel only means that x86_64 is named and arm64 is not. A universal binary names both, and
    // an error message from file names neither.
    EXPECT_TRUE(describesIntelOnlyExecutable(QStringLiteral("Mach-O 64-bit executable x86_64")));
    EXPECT_FALSE(describesIntelOnlyExecutable(QStringLiteral("Mach-O 64-bit executable arm64")));
    EXPECT_FALSE(describesIntelOnlyExecutable(
        QStringLiteral("Mach-O universal binary with 2 architectures: [x86_64:Mach-O 64-bit executable x86_64] "
                       "[arm64:Mach-O 64-bit executable arm64]")));
    EXPECT_FALSE(describesIntelOnlyExecutable(QStringLiteral("cannot open `x' (No such file or directory)")));
}

TEST(SmartctlAttributes, ReadTheBracketedTerabytesWritten) {
    const SsdSignals ssd = ssdSignals(readFixture(QStringLiteral("smartctl/nvme.txt")));
    // Both optionals are dereferenced below, which is undefined when they are empty.
    ASSERT_TRUE(ssd.writtenTB && ssd.healthPercent);
    EXPECT_DOUBLE_EQ(*ssd.writtenTB, 6.32); // not the 50,5 TB read
    // Health falls in proportion to the terabytes written, with 150 TB as the full span: 6.32 /
    // 150 is 4.2133 percent, which leaves 95.7867.
    EXPECT_NEAR(*ssd.healthPercent, 95.7866, 1e-3);

    struct Case {
        const char* line;
        std::optional<double> written;
        std::optional<double> health;
    };
    // 200 TB lies past the 150 TB span and stops at 0 instead of going negative; 1.5 TB costs
    // exactly one point. A figure in GB is left out, not converted.
    const Case cases[] = {
        {"Data Units Written: 1 [200 TB]", 200, 0},
        {"Data Units Written: 1 [0 TB]", 0, 100},
        {"data units written: 9 [1.5 TB]", 1.5, 99},
        {"Data Units Written: 1 [640 GB]", std::nullopt, std::nullopt},
        {"Data Units Written: 1 TB] [2", std::nullopt, std::nullopt},
        {"Data Units Written: 1 [a lot TB]", std::nullopt, std::nullopt},
        {"Data Units Read: 1 [3 TB]", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const SsdSignals parsed = ssdSignals(QString::fromUtf8(c.line));
        EXPECT_EQ(parsed.writtenTB, c.written) << c.line;
        EXPECT_EQ(parsed.healthPercent, c.health) << c.line;
    }
}

TEST(IostatReport, ShowsTheTwoLastFieldsOfTheLastLine) {
    struct Case {
        const char* fixture;
        double read;
        double write;
    };
    const Case cases[] = {
        {"iostat/one-disk.txt", 12, 0.26},
        {"iostat/two-disks.txt", 3, 1.75},
        {"iostat/two-fields.txt", 0, 0},
    };
    for (const Case& c : cases) {
        const DiskActivity activity = iostatActivity(readFixture(QString::fromUtf8(c.fixture)));
        EXPECT_DOUBLE_EQ(activity.readMBps, c.read) << c.fixture;
        EXPECT_DOUBLE_EQ(activity.writeMBps, c.write) << c.fixture;
    }
    // Here -4 is in the read field and x in the write field: a negative number and a word both
    // count as 0.
    EXPECT_DOUBLE_EQ(iostatActivity(QStringLiteral("a -4 x\n")).readMBps, 0);
    EXPECT_DOUBLE_EQ(iostatActivity(QStringLiteral("a -4 x\n")).writeMBps, 0);
    EXPECT_DOUBLE_EQ(iostatActivity(QStringLiteral("\n \t\n")).readMBps, 0);
}

TEST(PmsetReport, BatteryIsTheSecondLineAndThermalTheFirstTwo) {
    EXPECT_EQ(pmsetBatteryText(readFixture(QStringLiteral("pmset/batt-laptop.txt"))),
              QStringLiteral("-InternalBattery-0 (id=12345678)\t85%; discharging; 4:12 remaining present: true"));
    EXPECT_EQ(pmsetBatteryText(readFixture(QStringLiteral("pmset/batt-desktop.txt"))), QStringLiteral("N/A"));
    EXPECT_EQ(pmsetThermalText(readFixture(QStringLiteral("pmset/therm.txt"))),
              QStringLiteral("Note: No thermal warning level has been recorded | "
                             "Note: No performance warning level has been recorded"));
    // Blank lines are dropped before the first two are taken, and a single line gets no separator.
    EXPECT_EQ(pmsetThermalText(QStringLiteral("\n  single  \n\t\n")), QStringLiteral("single"));
}
