/*
 * Runs whole update scans through ContentView, with small shell scripts in place of the
 * command-line tools, and checks what reaches the view's state, event list, log, stored settings,
 * sounds and notifications. A test writes its tools into the tree, calls makeView, then starts a
 * scan by hand or lets the automatic loop start one. Scans go on after the starting call returns,
 * so results are read after waitUntil has seen the awaited state. The tree and the test platform
 * are shared between the fixture's helpers and the view, and teardown stops the loop before they
 * go away.
 */
#include "FakeToolTree.h"

#include "app/ContentView.h"
#include "app/MenuBarStatusController.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

namespace {

// One outdated formula and no cask, so Homebrew adds exactly one update; its name and both
// versions come back in the stored JSON.
const char* const exampleBrewListing =
    R"({"formulae":[{"name":"exampletool","installed_versions":["1.2.0"],"current_version":"1.3.0"}],"casks":[]})";

class UpdateScanFlowTest : public ::testing::Test {
protected:
    // The loop counts its interval in these "minutes": at 40 ms each, an interval of 1 passes
    // within a test. It has to be set before makeView hands the layout to the platform.
    void SetUp() override { tree.layout().autoUpdateScanMinute = 40ms; }

    void TearDown() override {
        // Cancelling comes before the wait, so the loop is not left to start another scan once the
        // running one has ended. A test that never made a view has nothing to stop.
        if (view) {
            view->cancelAutoUpdateScanTask();
            waitUntil([this] { return !view->updates().isCheckingUpdates; });
        }
    }

    // Takes the layout and the clock as they stand at the call, so a test sets `now` first.
    ContentView& makeView() {
        test.layout = tree.layout();
        Platform platform = test.platform();
        // An empty std::function throws when called, so the platform keeps its own clock unless
        // the test gave one.
        if (now)
            platform.now = now;
        view = std::make_unique<ContentView>(platform);
        return *view;
    }

    // Gives one Homebrew update and one macOS update. The delay, in seconds, holds softwareupdate
    // back so that a test can look at the scan while it is still running.
    void writeToolsWithTwoUpdates(const QString& softwareupdateDelay = QStringLiteral("0")) {
        // The shell gets the JSON inside single quotes, which keeps its double quotes intact; a
        // single quote in the listing would end the string early.
        tree.writeTool(tree.layout().brewIntel, QStringLiteral("echo '%1'").arg(QString::fromUtf8(exampleBrewListing)));
        tree.writeTool(tree.layout().softwareupdate,
                       QStringLiteral("sleep %1; echo 'Software Update Tool'; echo; echo '* Label: Example Update-1.0'")
                           .arg(softwareupdateDelay));
    }

    QList<RetroSound> playedSounds() { return test.sound->takePlayed(); }

    qsizetype logLinesContaining(const QString& text) const {
        qsizetype count = 0;
        // Log lines begin with a varying part that closes with "] ", so the end of the line is
        // compared. Each match adds 1, the value of true.
        for (const QString& line : view->systemLogs())
            count += line.endsWith(text);
        return count;
    }

    FakeToolTree tree;
    TestPlatform test;
    // Declared after the tree and the platform, so it is destroyed before them.
    std::unique_ptr<ContentView> view;
    std::function<QDateTime()> now;
};

} // namespace

TEST_F(UpdateScanFlowTest, ManualScanShowsItsProgressAndStoresThePendingUpdates) {
    // The summary's date is numeric, to the minute, even where no locale is set.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    // The 17 seconds are there to be dropped: the summary must read 15:43.
    now = [] { return QDateTime(QDate(2026, 12, 17), QTime(15, 43, 17)); };
    writeToolsWithTwoUpdates(QStringLiteral("0.6"));
    ContentView& record = makeView();
    const qsizetype eventsBefore = record.missionEvents().size();
    QList<std::pair<double, bool>> seen;
    QObject listener; // ends the connection before `seen` goes away
    QObject::connect(&record, &ContentView::changed, &listener, [&] {
        seen.append({record.updates().updateScanProgress, record.updates().isCheckingUpdates});
    });

    record.performUpdateScan(false);
    // Nothing is awaited here: the flag, the first progress value, the summary, the log line and
    // the event must be in place when the call returns. Both lists hold their newest entry first.
    EXPECT_TRUE(record.updates().isCheckingUpdates);
    EXPECT_EQ(record.updates().updateScanProgress, 0.03);
    EXPECT_EQ(record.updates().lastUpdateCheckSummary, "Analyse des plateformes en cours...");
    EXPECT_TRUE(record.systemLogs().first().endsWith("] MISES À JOUR : scan lancé"));
    EXPECT_EQ(record.missionEvents().first().title, "Scan des mises à jour lancé");
    EXPECT_EQ(record.missionEvents().first().detail, "Recherche en tâche de fond");

    // A second request while the first runs does nothing at all.
    record.performUpdateScan(false);
    // Waits for the middle of the scan; the first tick above 0.1 is 0.115.
    ASSERT_TRUE(waitUntil(
        [&] { return record.updates().updateScanProgress > 0.1 && record.updates().updateScanProgress < 1; }));
    record.updateScanAction();
    EXPECT_EQ(logLinesContaining("MISES À JOUR : scan lancé"), 1);
    EXPECT_EQ(record.missionEvents().size(), eventsBefore + 1);

    ASSERT_TRUE(waitUntil([&] { return !record.updates().isCheckingUpdates; }));
    // Still one start after the scan has ended, so the extra requests were dropped and not queued
    // for later.
    EXPECT_EQ(logLinesContaining("MISES À JOUR : scan lancé"), 1);

    // 0.08, 0.115, ... while the tools run, then 1.0 (still running during the closing pause), never a tick after.
    ASSERT_GE(seen.size(), 4);
    double expected = 0.08;
    qsizetype i = 0;
    // The change signal for the starting value may or may not be among those recorded, so both
    // cases are accepted.
    if (seen[0].first == 0.03)
        ++i;
    for (; i < seen.size() && seen[i].first < 1.0; ++i) {
        // Repeated additions gather rounding errors, hence the tolerance; 1.0 is compared exactly
        // below.
        EXPECT_NEAR(seen[i].first, expected, 1e-9);
        EXPECT_TRUE(seen[i].second);
        // 0.08 plus 24 steps of 0.035 gives 0.92, where the ticks stay however long the tools
        // take. Only the end of the scan brings 1.0.
        expected = std::min(expected + 0.035, 0.92);
    }
    ASSERT_LT(i, seen.size());
    EXPECT_TRUE(seen[i].second) << "the flag stays up during the pause";
    for (; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].first, 1.0);
    EXPECT_FALSE(seen.last().second);

    // Homebrew comes before macOS, as in the catalog. The softwareupdate label carries no separate
    // versions, so fixed words fill both version fields.
    const QString json = QStringLiteral(
        R"([{"name":"exampletool","currentVersion":"1.2.0","latestVersion":"1.3.0","platform":"Homebrew"},)"
        R"({"name":"Example Update-1.0","currentVersion":"Installée","latestVersion":"Disponible","platform":"Système macOS"}])");
    EXPECT_EQ(record.setting(Settings::menuBarPendingUpdatesJSON), json);
    EXPECT_EQ(test.defaults->entries.value("menuBar.pendingUpdatesJSON").toString(), json);
    EXPECT_EQ(record.menuBar().pendingUpdates().size(), 2);

    EXPECT_EQ(record.updates().updateCatalog.size(), 2);
    // Every platform has its line, even those without a tool here; index 1 is Homebrew.
    ASSERT_EQ(record.updates().updateSources.size(), 10);
    EXPECT_EQ(record.updates().updateSources[1].detail, "1 package(s) obsolète(s)");
    EXPECT_EQ(record.updates().lastUpdateCheckSummary,
              QStringLiteral("Dernier scan: 17/12/2026 15:43 • 2 mise(s) à jour détectée(s)"));
    QLocale::setDefault(before);
    EXPECT_EQ(record.missionEvents().first().title, "Scan des mises à jour terminé");
    EXPECT_EQ(record.missionEvents().first().detail, "2 appli(s) à mettre à jour");
    EXPECT_EQ(record.missionEvents().first().level, MissionEvent::Level::warning);
    EXPECT_TRUE(record.systemLogs().first().endsWith("] MISES À JOUR : 2 mise(s) à jour"));
    // Exactly two sounds, so the refused requests were silent too.
    EXPECT_EQ(playedSounds(), (QList<RetroSound>{RetroSound::scanStart, RetroSound::alert}));
    EXPECT_TRUE(test.notifier->posted.isEmpty()) << "a manual scan never notifies";
    EXPECT_EQ(record.updates().updateScanProgress, 1.0);
}

TEST_F(UpdateScanFlowTest, AutomaticScanThatFindsUpdatesNotifies) {
    writeToolsWithTwoUpdates();
    test.defaults->setValue("settings.autoUpdateScanEnabled", true);
    test.defaults->setValue("settings.autoUpdateScanIntervalMinutes", 1);
    ContentView& record = makeView();
    record.configureAutoUpdateScanTask();
    ASSERT_TRUE(record.autoUpdateScanTask());
    ASSERT_TRUE(waitUntil([&] { return !test.notifier->posted.isEmpty(); }));
    const NotificationRequest& posted = test.notifier->posted.first();
    EXPECT_EQ(posted.title, "M-AJ FOND / ALERT");
    EXPECT_EQ(posted.body, "SCAN AUTO: 2 MAJ DETECTEE(S). OUVRIR SECTION MISES A JOUR.");
    EXPECT_EQ(record.missionEvents().first().level, MissionEvent::Level::warning);
}

// No tool is written, so every platform is absent. That still ends as a successful scan, stored as
// an empty JSON array.
TEST_F(UpdateScanFlowTest, AutomaticScanWithNothingPendingStaysQuiet) {
    test.defaults->setValue("settings.autoUpdateScanEnabled", true);
    test.defaults->setValue("settings.autoUpdateScanIntervalMinutes", 0); // counts as one minute
    ContentView& record = makeView();
    record.configureAutoUpdateScanTask();
    ASSERT_TRUE(waitUntil([&] { return logLinesContaining("MISES À JOUR : 0 mise(s) à jour") > 0; }));
    EXPECT_TRUE(test.notifier->posted.isEmpty());
    EXPECT_EQ(record.setting(Settings::menuBarPendingUpdatesJSON), "[]");
    EXPECT_TRUE(record.updates().lastUpdateCheckSummary.endsWith(" • 0 mise(s) à jour détectée(s)"));
    EXPECT_EQ(record.missionEvents().first().detail, "0 appli(s) à mettre à jour");
    EXPECT_EQ(record.missionEvents().first().level, MissionEvent::Level::success);
    EXPECT_EQ(record.updates().updateSources[0].detail, "Outil mas non installé et Homebrew absent");
    // The result is logged before the closing pause is over, so the end of the scan is awaited
    // before the sounds are compared.
    ASSERT_TRUE(waitUntil([&] { return !record.updates().isCheckingUpdates; }));
    EXPECT_EQ(playedSounds(), (QList<RetroSound>{RetroSound::scanStart, RetroSound::success}));
}

TEST_F(UpdateScanFlowTest, AutomaticScanFollowsTheOptionAndClampsTheInterval) {
    ContentView& record = makeView();
    record.configureAutoUpdateScanTask();
    EXPECT_FALSE(record.autoUpdateScanTask()) << "option off: no loop";

    // A stored interval far beyond a week must neither overflow into back-to-back scans nor scan at all soon.
    test.defaults->setValue("settings.autoUpdateScanEnabled", true);
    test.defaults->setValue("settings.autoUpdateScanIntervalMinutes", std::numeric_limits<qint64>::max());
    record.configureAutoUpdateScanTask();
    const TaskHandlePtr first = record.autoUpdateScanTask();
    ASSERT_TRUE(first);
    record.configureAutoUpdateScanTask();
    EXPECT_EQ(record.autoUpdateScanTask(), first) << "a running loop keeps its schedule";
    // A week is 10,080 minutes, about 403 seconds at 40 ms each, so an interval held to that
    // length cannot end within these 400 ms.
    EXPECT_FALSE(waitUntil([&] { return record.updates().isCheckingUpdates; }, 400));

    // The loop keeps running while the option is off but never scans.
    record.cancelAutoUpdateScanTask();
    EXPECT_TRUE(first->isCancelled());
    test.defaults->setValue("settings.autoUpdateScanIntervalMinutes", 1);
    test.defaults->setValue("settings.autoUpdateScanEnabled", false);
    // The option is on just long enough for configureAutoUpdateScanTask to start a loop. Turning
    // it off without configuring again leaves that loop alive.
    record.setSetting(Settings::autoUpdateScanEnabled, true);
    record.configureAutoUpdateScanTask();
    record.setSetting(Settings::autoUpdateScanEnabled, false);
    // 300 ms covers about seven intervals of 40 ms, so the loop has had several chances to scan.
    EXPECT_FALSE(waitUntil([&] { return record.updates().isCheckingUpdates; }, 300));
    EXPECT_EQ(logLinesContaining("MISES À JOUR : scan lancé"), 0);

    const TaskHandlePtr second = record.autoUpdateScanTask();
    ASSERT_TRUE(second);
    // Configuring with the option off cancels the loop and clears the view's handle; `second`
    // keeps the task reachable for the check.
    record.configureAutoUpdateScanTask();
    EXPECT_TRUE(second->isCancelled());
    EXPECT_FALSE(record.autoUpdateScanTask());
}
