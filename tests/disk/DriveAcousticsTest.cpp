/*
 * Checks how drive read events set the pace of the noise and when the loop that makes it lives and
 * ends. Registered events are kept as timestamps, and the pass interval is worked out from the
 * recent ones. syncDriveAcoustics compares the scanning and cleaning flags with the current loop
 * and starts, keeps or cancels it. Tests set those flags directly, so no real scan or cleaning
 * runs.
 */
#include "app/ContentView.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

// The clock stands still until advance moves it, so event ages are exact. The lambda given to the
// platform holds this object's address, so the fixture must stay where it was built. The record is
// declared last and thus destroyed first, while the clock and platform it uses still exist.
struct NoiseRecord {
    TestPlatform test;
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    std::unique_ptr<ContentView> record;

    NoiseRecord() {
        Platform platform = test.platform();
        platform.now = [this] { return clock; };
        record = std::make_unique<ContentView>(platform);
    }
    void advance(qint64 ms) { clock = clock.addMSecs(ms); }
};

} // namespace

TEST(DriveAcoustics, IntervalShrinksWithRecentEventsDownToAFloor) {
    // The values follow 0.26 - 0.0045 * events: 10 events give 0.26 - 0.045 = 0.215. At 45 events
    // the floor of 0.0575 is reached, and a negative count is treated as zero.
    const std::pair<qint64, double> cases[] = {{0, 0.26},   {1, 0.2555},  {10, 0.215},   {20, 0.17},
                                               {30, 0.125}, {45, 0.0575}, {200, 0.0575}, {-3, 0.26}};
    for (const auto& [events, seconds] : cases)
        EXPECT_NEAR(ContentView::driveNoiseIntervalSeconds(events), seconds, 1e-12) << events;
}

TEST(DriveAcoustics, OnlyEventsOfTheLastSecondSetThePace) {
    NoiseRecord fixture;
    auto& record = *fixture.record;
    record.registerDriveReadEvents(0);
    record.registerDriveReadEvents(-2);
    EXPECT_TRUE(record.storage().driveReadEventTimestamps.isEmpty());

    record.registerDriveReadEvents(45);
    EXPECT_NEAR(record.driveAcousticsPassInterval(), 0.0575, 1e-12);
    // At 1100 ms the 45 events are too old for the pace but still within the 1.2 s for which they
    // are stored.
    fixture.advance(1100);
    record.registerDriveReadEvents(1);
    EXPECT_EQ(record.storage().driveReadEventTimestamps.size(), 46); // stored up to 1.2 s
    EXPECT_NEAR(record.driveAcousticsPassInterval(), 0.2555, 1e-12);
    // Reading the interval also drops the events older than its window, so the call changes state:
    // 46 stored before, 1 after.
    EXPECT_EQ(record.storage().driveReadEventTimestamps.size(), 1);

    // Registering prunes as well: the event left over is now 1201 ms old and goes, leaving the two
    // new ones.
    fixture.advance(1201);
    record.registerDriveReadEvents(2);
    EXPECT_EQ(record.storage().driveReadEventTimestamps.size(), 2);
}

TEST(DriveAcoustics, RunsOneLoopWhileEitherProducerIsActive) {
    NoiseRecord fixture;
    auto& record = *fixture.record;
    RecordTestAccess::storage(record).isScanningStorage = true;
    record.syncDriveAcoustics();
    const TaskHandlePtr loop = record.driveAcousticsTask();
    ASSERT_TRUE(loop != nullptr);
    record.syncDriveAcoustics();
    EXPECT_EQ(record.driveAcousticsTask(), loop);

    // The work passes from scanning to cleaning between two syncs. The loop must carry on with the
    // same handle instead of being cancelled and started afresh.
    RecordTestAccess::cleaning(record).isCleaningNow = true;
    RecordTestAccess::storage(record).isScanningStorage = false;
    record.syncDriveAcoustics();
    EXPECT_EQ(record.driveAcousticsTask(), loop);
    EXPECT_FALSE(loop->isCancelled());

    // Events still waiting when the loop stops are cleared, so they cannot speed up the next one.
    record.registerDriveReadEvents(3);
    RecordTestAccess::cleaning(record).isCleaningNow = false;
    record.syncDriveAcoustics();
    EXPECT_TRUE(record.driveAcousticsTask() == nullptr);
    EXPECT_TRUE(loop->isCancelled());
    EXPECT_TRUE(record.storage().driveReadEventTimestamps.isEmpty());
}

TEST(DriveAcoustics, ALoopEndingLateLeavesItsSuccessorInPlace) {
    NoiseRecord fixture;
    auto& record = *fixture.record;
    RecordTestAccess::storage(record).isScanningStorage = true;
    record.syncDriveAcoustics();
    const TaskHandlePtr first = record.driveAcousticsTask();
    record.stopDriveAcoustics();
    record.syncDriveAcoustics();
    const TaskHandlePtr second = record.driveAcousticsTask();
    ASSERT_TRUE(second != nullptr);
    // Distinct generations allow a late loop to be told from the one that replaced it.
    EXPECT_NE(second->generation(), first->generation());

    waitUntil([] { return false; }, 100); // the first loop wakes from its cancelled sleep and ends
    EXPECT_EQ(record.driveAcousticsTask(), second);

    // A loop that wakes to find both producers idle ends by itself and clears its own handle.
    RecordTestAccess::storage(record).isScanningStorage = false;
    // No sync is called after the flag is cleared, so the loop has to notice the change itself.
    EXPECT_TRUE(waitUntil([&] { return record.driveAcousticsTask() == nullptr; }));
}

TEST(DriveAcoustics, TheRecordEndsItsLoopWhenItGoesAway) {
    auto fixture = std::make_unique<NoiseRecord>();
    RecordTestAccess::storage(*fixture->record).isScanningStorage = true;
    fixture->record->syncDriveAcoustics();
    const TaskHandlePtr loop = fixture->record->driveAcousticsTask();
    ASSERT_TRUE(loop != nullptr);
    fixture.reset(); // the window goes away while the loop sleeps, without stopping the noise first
    EXPECT_TRUE(loop->isCancelled());
    // A count of 1 means the local variable here is the last owner.
    EXPECT_EQ(loop.use_count(), 1) << "the loop's frame has ended and let go of its handle";
    // Waits longer than the slowest pace of 0.26 s, so that a wake-up still pending would show
    // itself.
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(loop.use_count(), 1);
}
