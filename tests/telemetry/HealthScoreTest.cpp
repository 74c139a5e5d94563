/*
 * Checks the arithmetic that turns raw health readings into sub-scores from 0 to 100 and a
 * weighted total. The first tests call the single score functions with values at their limits and
 * bends. The next ones follow the data onward: signalsFrom turns a snapshot into stored readings
 * and sub-scores, and breakdown and total turn those into the displayed figures. The last test
 * covers the formulas that produce the readings themselves. These calls get their inputs, the time
 * included, as arguments, so expected values can be worked out by hand.
 */
#include "telemetry/HealthScore.h"
#include "telemetry/ReadingFormulas.h"

#include <gtest/gtest.h>

using namespace HealthScore;

// Pressure costs nothing up to 15 %, then the score falls in a line to 60 at 50 % and in another
// to 5 at 100 %, where pressure is capped. Swap writes take 8 points per MB/s, at most 35: at 60 %
// and 2 MB/s that is 49 - 16 = 33, while 5 MB/s takes 35 and not 40. The result stops at 0.
TEST(HealthSubScores, RamFallsWithPressureAndSwapWrites) {
    struct Case {
        double pressure;
        double swap;
        double expected;
    };
    const Case cases[] = {
        {10, 0, 100},  {10, 5, 65}, {15, 0, 100}, {32.5, 0, 80}, {50, 0, 60},
        {75, 0, 32.5}, {100, 0, 5}, {100, 1, 0},  {60, 2, 33},   {150, 0, 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ramScore(c.pressure, c.swap), c.expected) << c.pressure << " % " << c.swap << " MB/s";
}

// At full capacity, 1000 cycles cost 16 points, but one more cycle drops the score straight to 35,
// and so does a capacity of 79 %. Capacity above 100 counts as 100. If either reading is missing
// the score is 85, whatever the other one says.
TEST(HealthSubScores, BatteryWeighsCyclesAndCapacity) {
    struct Case {
        std::optional<qint64> cycles;
        std::optional<qint64> capacity;
        double expected;
    };
    const Case cases[] = {
        {500, 90, 86}, {1000, 100, 84}, {1001, 100, 35},        {100, 79, 35},
        {0, 120, 100}, {0, 100, 100},   {std::nullopt, 90, 85}, {500, std::nullopt, 85},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(batteryScore(BatterySignals{c.cycles, c.capacity}), c.expected)
            << c.cycles.value_or(-1) << " cycles " << c.capacity.value_or(-1) << " %";
}

TEST(HealthSubScores, SpaceRosettaAndSsd) {
    EXPECT_DOUBLE_EQ(spaceScore(0), 100);
    EXPECT_DOUBLE_EQ(spaceScore(10), 60);
    // 100 - 4 x 19.9 = 20.4. The tolerance is there because 19.9 has no exact binary form. From 20
    // GB on the score stays at 20, and a negative size counts as 0.
    EXPECT_NEAR(spaceScore(19.9), 20.4, 1e-9);
    EXPECT_DOUBLE_EQ(spaceScore(20), 20);
    EXPECT_DOUBLE_EQ(spaceScore(500), 20);
    EXPECT_DOUBLE_EQ(spaceScore(-3), 100);

    EXPECT_DOUBLE_EQ(rosettaScore(12.5), 87.5);
    EXPECT_DOUBLE_EQ(rosettaScore(0), 100);
    EXPECT_DOUBLE_EQ(rosettaScore(140), 0);

    // An absent health figure scores 90; a known one is the score itself, and the terabytes
    // written don't change it.
    EXPECT_DOUBLE_EQ(ssdScore(SsdSignals{}), 90);
    EXPECT_DOUBLE_EQ(ssdScore(SsdSignals{6.32, 95.5}), 95.5);
}

// RAM, SSD and battery weigh 25 % each, Rosetta 15 % and space 10 %. In the first case 3 x 22.5 +
// 15 + 9 = 91.5 gives 92, whereas the entries, rounded one by one, come to 93.
TEST(HealthBreakdown, TotalRoundsTheWeightedSumNotTheEntries) {
    struct Case {
        double ram, ssd, battery, rosetta, space;
        QList<qint64> expected; // BASE, RAM, SSD, BATT, ROSETTA, ESPACE, TOTAL
    };
    const Case cases[] = {
        {90, 90, 90, 100, 90, {100, 23, 23, 23, 15, 9, 92}},  // 91.5 rounds up; the entries add up to 93
        {100, 90, 85, 100, 60, {100, 25, 23, 21, 15, 6, 90}}, // 89.75
        {0, 0, 0, 0, 0, {100, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        MacHealthSignals healthSignals;
        healthSignals.ramScore = c.ram;
        healthSignals.ssdScore = c.ssd;
        healthSignals.batteryScore = c.battery;
        healthSignals.rosettaScore = c.rosetta;
        healthSignals.spaceScore = c.space;
        const auto entries = breakdown(healthSignals);
        // Stops the test here if the count is wrong, since the loop below indexes the labels and
        // expected values by position.
        ASSERT_EQ(entries.size(), 7);
        const QStringList labels = {"BASE", "RAM", "SSD", "BATT", "ROSETTA", "ESPACE", "TOTAL"};
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries.at(i).first, labels.at(i));
            EXPECT_EQ(entries.at(i).second, c.expected.at(i)) << labels.at(i).toStdString() << " of case " << c.ram;
        }
        EXPECT_EQ(total(healthSignals), c.expected.last());
    }
    EXPECT_EQ(total(MacHealthSignals{}), 92); // the initial sub-scores
}

TEST(HealthSignals, SnapshotBecomesStoredReadingsAndSubScores) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    HealthSnapshot snapshot;
    snapshot.memory = MemorySignals{32.5, 0.5, 77};
    snapshot.battery = BatterySignals{500, 90};
    snapshot.rosetta = RosettaSignals{12.5, 1, 8};
    snapshot.cacheGB = 10;
    const MacHealthSignals stored = signalsFrom(snapshot, now);
    EXPECT_DOUBLE_EQ(stored.ramScore, 76); // 80 less 8 x 0.5
    EXPECT_DOUBLE_EQ(stored.ssdScore, 90);
    EXPECT_DOUBLE_EQ(stored.ssdHealthPercent, 90); // absent SSD health stands at 90
    EXPECT_FALSE(stored.ssdWrittenTB);
    EXPECT_DOUBLE_EQ(stored.batteryScore, 86);
    EXPECT_EQ(stored.batteryCycleCount, 500);
    EXPECT_DOUBLE_EQ(stored.rosettaScore, 87.5);
    EXPECT_DOUBLE_EQ(stored.spaceScore, 60);
    // The sample keeps the running total of 77 MB and not the rate of 0.5, because the next
    // refresh needs a total and its time to work out a new rate.
    ASSERT_TRUE(stored.lastSwapSample);
    EXPECT_EQ(stored.lastSwapSample->date, now);
    EXPECT_DOUBLE_EQ(stored.lastSwapSample->writtenMB, 77);
}

TEST(ReadingFormulas, SwapRateAndCapacityPercent) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // Half a second counts as one; a total below the previous one writes nothing.
    EXPECT_DOUBLE_EQ(ReadingFormulas::swapWriteMBps(SwapSample{now.addMSecs(-500), 10}, 12, now), 2);
    EXPECT_DOUBLE_EQ(ReadingFormulas::swapWriteMBps(SwapSample{now.addSecs(-10), 10}, 8, now), 0);
    // Without an earlier sample there is no interval to measure, so a large total doesn't count as
    // a sudden burst.
    EXPECT_DOUBLE_EQ(ReadingFormulas::swapWriteMBps(std::nullopt, 500, now), 0);
    // 16,384 bytes per page x 64 pages = 1,048,576 bytes, so a megabyte here is 1024 x 1024 bytes.
    EXPECT_DOUBLE_EQ(ReadingFormulas::swapWrittenMB(16384, 64), 1);

    EXPECT_EQ(ReadingFormulas::batteryCapacityPercent(4000, 5000), 80);
    // 49.99 % is rounded to 50, not cut to 49. A design capacity of 0 or a missing reading gives
    // no percentage at all.
    EXPECT_EQ(ReadingFormulas::batteryCapacityPercent(4999, 10000), 50);
    EXPECT_FALSE(ReadingFormulas::batteryCapacityPercent(4000, 0));
    EXPECT_FALSE(ReadingFormulas::batteryCapacityPercent(std::nullopt, 5000));

    EXPECT_DOUBLE_EQ(ReadingFormulas::memoryPressurePercent(VmCounters{}), 18); // total counted as 1, none free
    VmCounters onlyFree;
    onlyFree.free = 1000;
    EXPECT_DOUBLE_EQ(ReadingFormulas::memoryPressurePercent(onlyFree), 0);
    // With the whole memory held by the compressor the pressure reaches 100 %, while completely
    // free memory above gives 0.
    VmCounters full;
    full.compressor = 1000;
    EXPECT_DOUBLE_EQ(ReadingFormulas::memoryPressurePercent(full), 100);
    EXPECT_DOUBLE_EQ(ReadingFormulas::memoryUsageRatio(VmCounters{}), 0);
}
