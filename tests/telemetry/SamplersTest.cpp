/*
 * Tests the two sampling loops of ContentView, one for memory and one for disk, CPU, battery,
 * thermal state and health. A fake set of probes writes one letter for each call into a log, and
 * the tests read from it what was sampled and in which order, while the record's telemetry shows
 * what was kept. The loops run with the Qt event loop, so a test starts them, waits for a number
 * of letters and then stops or pauses them. Since a pass may be under way at that moment, tests
 * that compare the log afterwards first let it finish.
 */
#include "FakeTelemetryProbes.h"

#include "app/ContentView.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"
#include "telemetry/TelemetryTickPlan.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Short paces, so a test sees many passes; nothing below depends on how long a pass takes.
Platform fastPlatform(const TestPlatform& test, const std::shared_ptr<FakeTelemetryProbes>& probes) {
    // Only the paces and the probes differ from the test platform, so the loops themselves run as
    // they do elsewhere.
    Platform platform = test.platform();
    platform.layout.memorySamplerInterval = 1ms;
    platform.layout.memorySamplerScrollPause = 2ms;
    platform.layout.telemetrySamplerInterval = 1ms;
    platform.layout.telemetrySamplerIdleStep = 5ms;
    platform.layout.telemetrySamplerScrollPause = 2ms;
    platform.telemetryProbes = probes;
    return platform;
}

void runEventLoop(std::chrono::milliseconds duration) {
    // A plain sleep would block this thread and with it the timers and queued results that the
    // samplers need; a nested loop lets them go on for the given time.
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// The log cut into sampling ticks: each starts at its disk reading.
QStringList ticksOf(const QString& log) {
    // "DBTHDD" gives three ticks, "BTH" and two empty ones. Letters before the first D belong to
    // no tick and are dropped, and so is M, because the memory loop runs at its own pace and could
    // fall anywhere.
    QStringList ticks;
    for (const QChar letter : log) {
        if (letter == QLatin1Char('D'))
            ticks.append(QString());
        if (!ticks.isEmpty() && letter != QLatin1Char('M'))
            ticks.last().append(letter);
    }
    return ticks;
}

} // namespace

TEST(TelemetryTickPlan, BatteryEveryTwelfthTickHealthEveryFifthBothOnTheFirst) {
    struct Case {
        qint64 tick;
        bool battery;
        bool health;
    };
    // Tick 60 is the first after 0 that both 12 and 5 divide; tick 4 is due for neither.
    const Case cases[] = {{0, true, true}, {4, false, false}, {5, false, true}, {12, true, false}, {60, true, true}};
    for (const Case& c : cases) {
        const TelemetryTickPlan plan = TelemetryTickPlan::forTick(c.tick);
        EXPECT_EQ(plan.readsBatteryAndThermal, c.battery) << c.tick;
        EXPECT_EQ(plan.refreshesHealth, c.health) << c.tick;
    }
}

TEST(TelemetrySampler, FollowsTheTickPlanAndKeepsTheLast48Values) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    ContentView record(fastPlatform(test, probes));
    record.startTelemetrySampler();
    // The disk reading of tick 62 comes after tick 61 has finished, health refresh included.
    ASSERT_TRUE(waitUntil([&] { return probes->count('D') >= 63; }));
    // Stopping before the log is cut keeps it from growing with new ticks. Tick 62 may have been
    // interrupted, so the loop below ends at 61.
    record.handleDisappear();
    EXPECT_FALSE(record.telemetrySamplerTask());

    const QStringList ticks = ticksOf(probes->log());
    for (qint64 tick = 0; tick <= 61; ++tick) {
        const QString& letters = ticks.at(tick);
        EXPECT_EQ(letters.contains(QLatin1Char('B')), tick % 12 == 0)
            << "tick " << tick << ": " << letters.toStdString();
        EXPECT_EQ(letters.contains(QLatin1Char('T')), tick % 12 == 0) << "tick " << tick;
        EXPECT_EQ(letters.contains(QLatin1Char('H')), tick % 5 == 0) << "tick " << tick;
    }

    const TelemetryState& state = record.telemetry();
    // At least 62 ticks have finished, more than the 48 places, so the size shows the limit and
    // not just a short run.
    EXPECT_EQ(state.cpuLoadHistory.size(), 48);
    EXPECT_EQ(state.diskReadHistoryMBps.size(), 48);
    EXPECT_EQ(state.diskWriteHistoryMBps.size(), 48);
    EXPECT_EQ(state.cpuLoadHistory.last(), 1.5);
    EXPECT_EQ(state.diskActivityText, QStringLiteral("R 12.0 MB/s | W 0.3 MB/s"));
    EXPECT_EQ(state.batteryStatusText, probes->batteryText);
    EXPECT_EQ(state.thermalStatusText, probes->thermalText);
}

TEST(TelemetrySampler, SamplesNothingOffTheDashboardAndStartsOnReturn) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    ContentView record(fastPlatform(test, probes));
    record.selectSection(SidebarSection::storage);
    record.startMemorySampler();
    record.startTelemetrySampler();
    ASSERT_TRUE(waitUntil([&] { return record.telemetry().memoryUsageHistory.size() >= 10; }));
    // The idle step is 5 ms, so 50 ms gives the loop several chances to sample by mistake. The
    // memory history has already grown by then, which shows that the event loop is running.
    runEventLoop(50ms);
    EXPECT_EQ(probes->count('D'), 0);
    EXPECT_EQ(record.telemetry().diskActivityText, QStringLiteral("Mode léger (désactivé)"));
    EXPECT_EQ(record.telemetry().batteryStatusText, QStringLiteral("N/A"));
    EXPECT_TRUE(record.telemetry().cpuLoadHistory.isEmpty());

    record.selectSection(SidebarSection::dashboard);
    // Battery is read only on each twelfth tick, so having its text this early means that no ticks
    // were counted while away.
    ASSERT_TRUE(waitUntil([&] { return !record.telemetry().cpuLoadHistory.isEmpty(); }));
    EXPECT_EQ(record.telemetry().batteryStatusText, probes->batteryText); // the first dashboard tick is tick 0
}

TEST(TelemetrySampler, TakesAFreshDiskBaselineAfterEveryPause) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    ContentView record(fastPlatform(test, probes));
    record.startTelemetrySampler();
    ASSERT_TRUE(waitUntil([&] { return probes->count('D') >= 3; }));
    record.selectSection(SidebarSection::storage);
    runEventLoop(20ms); // a pass under way finishes
    // The length of the log marks this moment, so the wait below counts only readings made after
    // the return.
    const qsizetype away = probes->log().size();
    record.selectSection(SidebarSection::dashboard);
    ASSERT_TRUE(waitUntil([&] { return probes->log().mid(away).count(QLatin1Char('D')) >= 3; }));
    record.handlePanelDragChanged();
    runEventLoop(20ms);
    const qsizetype dragged = probes->log().size();
    record.handlePanelDragEnded();
    ASSERT_TRUE(waitUntil([&] { return probes->log().mid(dragged).count(QLatin1Char('D')) >= 2; }));
    record.handleDisappear();

    // Only the first reading after the start, the return and the drag follows a dropped baseline.
    QString disks = probes->log();
    // With the other letters removed, a good log looks like RDDDRDDDRDD, where R is a dropped
    // baseline and D a disk reading.
    disks.remove(QRegularExpression(QStringLiteral("[^RD]")));
    const qsizetype first = disks.indexOf(QStringLiteral("RD"));
    EXPECT_EQ(first, 0) << disks.toStdString();
    // Three drops for start, return and drag. A fourth would mean that the baseline was lost
    // during steady sampling; a rate needs the reading before it.
    EXPECT_EQ(disks.count(QLatin1Char('R')), 3) << disks.toStdString();
    // Two drops in a row, or one at the end, would be a baseline dropped without a reading to
    // follow.
    EXPECT_FALSE(disks.contains(QStringLiteral("RR"))) << disks.toStdString();
    EXPECT_FALSE(disks.endsWith(QLatin1Char('R'))) << disks.toStdString();
}

TEST(MemorySampler, KeepsTheLast48RatiosAndThePercentOfTheNewest) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    ContentView record(fastPlatform(test, probes));
    record.startMemorySampler();
    record.startMemorySampler(); // a second start leaves the running loop alone
    // Sixty readings for 48 places force the oldest ones out before the history is checked.
    ASSERT_TRUE(waitUntil([&] { return probes->count('M') >= 60; }));
    record.handleDisappear();
    EXPECT_FALSE(record.memorySamplerTask());

    const QList<double>& history = record.telemetry().memoryUsageHistory;
    ASSERT_EQ(history.size(), 48);
    // One loop only: each stored ratio follows the one before it, the oldest dropped.
    for (qsizetype i = 1; i < history.size(); ++i)
        EXPECT_NEAR(history.at(i) - history.at(i - 1), 0.001, 1e-9);
    // The fake ratio climbs by 0.001 a reading, so a first entry above that shows that the early
    // ones have left.
    EXPECT_GT(history.first(), 0.001);
    EXPECT_DOUBLE_EQ(record.telemetry().memoryUsagePercent, history.last() * 100.0);
}

TEST(Samplers, HoldBackWhileTheDashboardIsDragged) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    ContentView record(fastPlatform(test, probes));
    // The drag begins before the samplers start, so that no first pass can slip in ahead of it.
    record.handlePanelDragChanged();
    ASSERT_TRUE(record.shell().cockpitUserScrolling);
    record.startMemorySampler();
    record.startTelemetrySampler();
    // At a pause of 2 ms, each loop gets many chances in this time to call a probe. An empty log
    // shows that none is called, not just that results are thrown away.
    runEventLoop(100ms);
    EXPECT_EQ(probes->log(), QString());
    EXPECT_TRUE(record.telemetry().memoryUsageHistory.isEmpty());
    EXPECT_TRUE(record.telemetry().cpuLoadHistory.isEmpty());

    record.handlePanelDragEnded();
    ASSERT_TRUE(waitUntil([&] {
        return !record.telemetry().memoryUsageHistory.isEmpty() && !record.telemetry().cpuLoadHistory.isEmpty();
    }));
}

TEST(Samplers, StopOnDisappearAndStartAfreshKeepingTheHistories) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    ContentView record(fastPlatform(test, probes));
    record.startMemorySampler();
    record.startTelemetrySampler();
    ASSERT_TRUE(waitUntil([&] { return probes->count('D') >= 3 && probes->count('M') >= 3; }));
    record.handleDisappear();
    runEventLoop(50ms); // a pass under way finishes
    const QString stopped = probes->log();
    const qsizetype disksBefore = stopped.count(QLatin1Char('D'));
    const qsizetype kept = record.telemetry().cpuLoadHistory.size();
    // The second wait is the real check: the log has settled, so a letter added now would come
    // from a loop that is still alive.
    runEventLoop(50ms);
    EXPECT_EQ(probes->log(), stopped);

    // A new start counts its ticks from 0 again: its first tick reads the battery and refreshes health.
    record.startTelemetrySampler();
    // Two more disk readings are needed because the second one closes the first tick; with one,
    // battery and health might not be logged yet.
    ASSERT_TRUE(waitUntil([&] { return probes->count('D') >= disksBefore + 2; }));
    record.handleDisappear();
    const QStringList ticks = ticksOf(probes->log().mid(stopped.size()));
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_TRUE(ticks.first().contains(QLatin1Char('B')));
    EXPECT_TRUE(ticks.first().contains(QLatin1Char('H')));
    // This needs fewer than 48 values at the stop, because a full history no longer grows.
    EXPECT_GT(record.telemetry().cpuLoadHistory.size(), kept);
}

TEST(Samplers, AProbeStillRunningWhenTheRecordGoesTouchesNothing) {
    TestPlatform test;
    auto probes = std::make_shared<FakeTelemetryProbes>();
    probes->memoryDelay = 150ms;
    // Held by pointer, so the test can destroy the record in the middle, while its own share in
    // the probes keeps them alive for the call still running.
    auto record = std::make_unique<ContentView>(fastPlatform(test, probes));
    record->startMemorySampler();
    // Waiting for the probe to be entered makes sure that a call is in progress when the record
    // goes; the 150 ms delay leaves time for that.
    ASSERT_TRUE(waitUntil([&] { return probes->entered.load(); }));
    record.reset();
    // The probe returns to a record that is gone: its result is dropped and the loop ends.
    ASSERT_TRUE(waitUntil([&] { return probes->count('M') >= 1; }));
    // Gives a late result the chance to arrive, and a loop that had outlived its record the chance
    // to act on it.
    runEventLoop(50ms);
    EXPECT_EQ(probes->count('M'), 1);
}
