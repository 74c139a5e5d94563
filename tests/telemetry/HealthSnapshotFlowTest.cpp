/*
 * Follows a health refresh from the probes to the record's stored signals, score and cleaning
 * estimate. FakeTelemetryProbes supplies fixed readings and keeps the arguments it was called
 * with, so a test can see both what a refresh stored and what the next one passed on. Refreshes
 * are coroutines whose probes run on pool threads; the tests therefore wait for completion before
 * reading the record. Other tests measure real folders, rescore without a refresh, or read
 * recorded proc and sys trees instead of the fakes.
 */
#include "FakeTelemetryProbes.h"
#include "TelemetryFixtures.h"

#include "app/ContentView.h"
#include "support/TestPlatform.h"
#include "telemetry/HealthSnapshotCollector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Creates the parent folders first, as opening a file for writing doesn't. A failed ASSERT leaves
// just this helper, though the test is still marked as failed.
void writeBytes(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// Runs one refresh to its end. The inner coroutine sets the flag after co_await returns, so a true
// result means the snapshot has been dealt with and the record can be read.
bool refreshed(ContentView& record) {
    bool done = false;
    auto refresh = [&]() -> QCoro::Task<> {
        co_await record.refreshHealthScoreFromSystem();
        done = true;
    };
    refresh();
    return waitUntil([&] { return done; });
}

} // namespace

TEST(HealthRefresh, StoresTheSnapshotItsSubScoresAndTheScore) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    // Pressure 32.5 gives a RAM score of 80, with no swap rate to lower it. The 40 is the running
    // swap total, which matters for the second refresh.
    probes->setMemory(MemorySignals{32.5, 0, 40});
    probes->battery = BatterySignals{500, 90};
    probes->rosetta = RosettaSignals{12.5, 1, 8};
    probes->ssd = SsdSignals{6.32, 95.0};
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    Platform platform = test.platform();
    platform.telemetryProbes = probes;
    // Captures the clock by reference, so assigning to now moves the record's time without
    // waiting.
    platform.now = [&now] { return now; };
    ContentView record(platform);
    // The starting figures differ from the expected ones, so the checks below can't pass unless
    // the refresh has replaced them.
    EXPECT_EQ(record.telemetry().healthScore, 72);
    EXPECT_EQ(record.telemetry().cacheToCleanGB, 14.6);

    ASSERT_TRUE(refreshed(record));
    const TelemetryState& state = record.telemetry();
    EXPECT_EQ(state.healthSignals.ramScore, 80);
    EXPECT_EQ(state.healthSignals.ssdScore, 95);
    EXPECT_EQ(state.healthSignals.batteryScore, 86);
    EXPECT_EQ(state.healthSignals.rosettaScore, 87.5);
    EXPECT_GT(state.healthSignals.spaceScore, 99.9); // the test's home holds next to no caches
    EXPECT_EQ(state.healthSignals.ssdWrittenTB, 6.32);
    EXPECT_LT(state.cacheToCleanGB, 0.01);
    // 20 + 23.75 + 21.5 + 13.125 + 10
    EXPECT_EQ(state.healthScore, 88);
    // The weighted sum is 88.375 and rounds to 88. The breakdown shown to the user has to end on
    // the same total as the stored score.
    EXPECT_EQ(record.healthScoreBreakdown().last(), std::make_pair(QStringLiteral("TOTAL"), qint64(88)));

    // The next refresh hands the probe the swap total stored by this one, and the sampler's memory figure.
    now = now.addSecs(30);
    ASSERT_TRUE(refreshed(record));
    const auto previous = probes->previousSeen();
    ASSERT_EQ(previous.size(), 2);
    EXPECT_FALSE(previous.at(0));
    ASSERT_TRUE(previous.at(1));
    EXPECT_EQ(previous.at(1)->date, now.addSecs(-30));
    EXPECT_EQ(previous.at(1)->writtenMB, 40);
    EXPECT_EQ(probes->fallbackSeen().at(1), record.telemetry().memoryUsagePercent);
}

// Starts one refresh, holds it after its probe has taken a reading, lets a second one finish and
// then releases the first. The late snapshot must be dropped.
TEST(HealthRefresh, OnlyTheNewestRefreshLandsWhenTwoEndOutOfOrder) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    Platform platform = test.platform();
    platform.telemetryProbes = probes;
    ContentView record(platform);
    probes->setMemory(MemorySignals{10, 0, 0});
    probes->holdNextHealthProbe();
    // Frees the held probe even when an ASSERT leaves the test early; otherwise its pool thread
    // would wait for good. It is declared after the record and so runs before the record is
    // destroyed.
    const struct ReleaseAtEnd {
        FakeTelemetryProbes& probes;
        ~ReleaseAtEnd() { probes.release(); }
    } releaseAtEnd{*probes};
    bool olderDone = false;
    auto older = [&]() -> QCoro::Task<> {
        co_await record.refreshHealthScoreFromSystem();
        olderDone = true;
    };
    older();
    ASSERT_TRUE(waitUntil([&] { return probes->isHolding(); }));
    // The held probe has already copied its reading of 10, so this change reaches just the second
    // refresh. The scores are far apart, 100 for the older reading and 16 for this one, so a late
    // overwrite would show.
    probes->setMemory(MemorySignals{90, 0, 0});
    ASSERT_TRUE(refreshed(record));
    const double newest = record.telemetry().healthSignals.ramScore;

    probes->release();
    ASSERT_TRUE(waitUntil([&] { return olderDone; }));
    EXPECT_EQ(record.telemetry().healthSignals.ramScore, newest) << "the older snapshot landed last";
}

TEST(HealthRefresh, MeasuresTheCacheAndLogFolders) {
    TestPlatform test;
    QTemporaryDir machine;
    test.layout.userCaches = machine.filePath(QStringLiteral("cache"));
    // The path is still handed to the measure, but since no such folder exists it adds nothing to
    // the real figure below.
    test.layout.systemCaches = machine.filePath(QStringLiteral("missing"));
    writeBytes(test.layout.userCaches + QStringLiteral("/app/blob"), 1'000'000);
    writeBytes(test.layout.userPath(QStringLiteral("Library/Logs/app.log")), 500'000);
    // Would bring the sum from 1.5 MB to 6.5 MB, well over the upper limit checked at the end.
    writeBytes(test.layout.userCaches + QStringLiteral("/.hidden"), 5'000'000);

    QStringList measured;
    // Three folders at 1,000,000,000 bytes each make 3.0, so a GB here is a decimal one. The
    // recorded paths also fix the order of the measurements.
    const double gb = HealthSnapshotCollector::cacheGB(test.layout, [&measured](const QString& path) {
        measured.append(path);
        return quint64(1'000'000'000);
    });
    EXPECT_EQ(measured, (QStringList{test.layout.userCaches, test.layout.systemCaches,
                                     test.layout.userPath(QStringLiteral("Library/Logs"))}));
    EXPECT_DOUBLE_EQ(gb, 3.0);

    const double real = HealthSnapshotCollector::cacheGB(test.layout, HealthSnapshotCollector::defaultFolderMeasure());
    EXPECT_GE(real, 0.0015); // hidden entries left out; a block-rounded measure may add a little
    EXPECT_LT(real, 0.002);
}

TEST(HealthRefresh, TheCleaningEstimateRescoresTheStoredSubScores) {
    TestPlatform test;
    ContentView record(test.platform());
    // 92 is the total of the initial sub-scores, replacing the starting score of 72. No probe has
    // to run for that.
    record.applyCleaningEstimate(3.25);
    EXPECT_EQ(record.telemetry().cacheToCleanGB, 3.25);
    EXPECT_EQ(record.telemetry().healthScore, 92);
}

TEST(HealthRefresh, ReadsThisMachineThroughProcAndSys) {
    TestPlatform test;
    QTemporaryDir nowhere;
    // Points at a file that doesn't exist, so the readings come from the laptop's recorded proc
    // and sys trees set below.
    test.layout.vmStat = nowhere.filePath(QStringLiteral("vm_stat"));
    test.layout.procRoot = fixturePath(QStringLiteral("linux/laptop/proc"));
    test.layout.sysRoot = fixturePath(QStringLiteral("linux/laptop/sys"));
    Platform platform = test.platform();
    // A short interval lets the sampler tick twice almost at once. Two ticks are needed because a
    // disk rate is the difference between two readings.
    platform.layout.telemetrySamplerInterval = 1ms;
    ContentView record(platform);

    ASSERT_TRUE(refreshed(record));
    const MacHealthSignals& stored = record.telemetry().healthSignals;
    EXPECT_NEAR(stored.memoryPressurePercent, 21.875, 1e-9);
    EXPECT_EQ(stored.batteryCycleCount, 312);
    EXPECT_EQ(stored.batteryMaxCapacityPercent, 90);
    EXPECT_EQ(stored.rosettaIntelRatioPercent, 0);
    EXPECT_FALSE(stored.ssdWrittenTB);
    EXPECT_EQ(stored.ssdScore, 90);

    record.startTelemetrySampler();
    ASSERT_TRUE(waitUntil([&] { return record.telemetry().cpuLoadHistory.size() >= 2; }));
    record.handleDisappear();
    EXPECT_EQ(record.telemetry().batteryStatusText, QStringLiteral("BAT0 85%; discharging; 3:00 remaining"));
    EXPECT_EQ(record.telemetry().thermalStatusText, QStringLiteral("acpitz 45.0 °C | x86_pkg_temp 52.5 °C"));
    // The fixture's disk counters stand still between ticks.
    EXPECT_EQ(record.telemetry().diskActivityText, QStringLiteral("R 0.0 MB/s | W 0.0 MB/s"));
}
