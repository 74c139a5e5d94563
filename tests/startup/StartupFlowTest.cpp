/*
 * Drives ContentView through scans, toggles and removals of startup items, and checks its status
 * texts, counts, logs and last error against the files and the fake launchctl's log. Scans run on
 * the utility pool and edits on the userInitiated pool, so a call returns with a status ending in
 * "..." and its outcome lands later. Tests wait for that outcome with waitUntil, and hold the pool
 * with a BusyPool when they need to see the state in between. Most start with writeThreeJobs and
 * refresh, because until the first scan the view shows two sample items.
 */
#include "app/ContentView.h"
#include "apps/LaunchdPlist.h"
#include "platform/BackgroundPools.h"
#include "startup/LaunchdTree.h"
#include "support/RecordTestAccess.h"
#include "support/TestFiles.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Holds every thread of a pool until it goes out of scope, so background work started meanwhile cannot end
// before the state it starts from has been looked at.
class BusyPool {
public:
    // Starts one blocking task per thread, so a pool of 4 gets 4. Work of the same priority
    // started later queues behind them.
    explicit BusyPool(QThreadPool& pool) : m_threads(pool.maxThreadCount()) {
        for (int thread = 0; thread < m_threads; ++thread)
            pool.start([release = m_release] { release->acquire(); }); // the semaphore outlives this object
    }
    // Gives one permit to each blocking task and does not wait for the tasks to end. A task that
    // is still waking up keeps the semaphore alive through its own copy of the pointer.
    ~BusyPool() { m_release->release(m_threads); }

private:
    int m_threads;
    std::shared_ptr<QSemaphore> m_release = std::make_shared<QSemaphore>();
};

// Both arguments go into the XML unescaped, so extra can carry whole elements, such as a
// "Disabled" entry.
QString job(const char* label, const char* extra = "") {
    return QStringLiteral("<key>Label</key><string>%1</string><key>KeepAlive</key><true/>%2")
        .arg(QString::fromUtf8(label), QString::fromUtf8(extra));
}

class StartupFlow : public ::testing::Test {
protected:
    StartupFlow() {
        // The layout and the clock have to be in place before the view is built from the platform.
        // The clock stands still at 10:00, one hour ahead of UTC, so a duration measured with it
        // is zero and the day of a scan is known.
        test.layout = tree.layout;
        Platform platform = test.platform();
        platform.now = [] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0), QTimeZone(3600)); };
        view = std::make_unique<ContentView>(platform);
    }

    // Writes four files of which a scan lists three: alpha and beta enabled, gamma disabled. The
    // com.apple job is left out as a system service, so the expected counts are 3 found and 2
    // active.
    void writeThreeJobs() {
        alphaPath = tree.writeXml(tree.userAgents, QStringLiteral("org.t.alpha.plist"), job("org.t.alpha"));
        betaPath = tree.writeXml(tree.systemAgents, QStringLiteral("org.t.beta.plist"), job("org.t.beta"));
        tree.writeXml(tree.systemDaemons, QStringLiteral("org.t.gamma.plist"),
                      job("org.t.gamma", "<key>Disabled</key><true/>"));
        tree.writeXml(tree.systemDaemons, QStringLiteral("com.apple.x.plist"), job("com.apple.x"));
    }

    // The loading flag is already up when refreshStartupItems returns, so the wait can't end on
    // the state before the scan. Once it ends, the new items can be read.
    void refresh() {
        view->refreshStartupItems();
        ASSERT_TRUE(waitUntil([this] { return !view->startup().isLoadingStartupItems; }));
    }

    // Returns a copy, which stays usable after a rescan has replaced the list. An unknown name
    // records a failure and gives a default item, so the test goes on.
    StartupItem item(const QString& name) const {
        for (const StartupItem& candidate : view->startup().startupItems) {
            if (candidate.name == name)
                return candidate;
        }
        ADD_FAILURE() << "no item " << name.toStdString();
        return {};
    }

    // Works because setStartupItem and removeStartupItem put up a "..." status before they return:
    // a wait begun after the call can't take the previous status for the outcome.
    bool waitForOutcome() {
        return waitUntil([this] { return !view->startup().startupStatus.endsWith(QStringLiteral("...")); });
    }

    // The newest entry comes first. Everything up to the first "] " is cut off, so "[x] text"
    // gives "text", and an empty log gives an empty string.
    QString newestLog() const { return view->systemLogs().value(0).section(QStringLiteral("] "), 1); }

    // Members are destroyed in reverse order, so the view goes before the platform and the folders
    // it works on.
    LaunchdTree tree;
    TestPlatform test;
    std::unique_ptr<ContentView> view;
    QString alphaPath;
    QString betaPath;
};

} // namespace

TEST_F(StartupFlow, RefreshReportsWhatItFoundAndRecordsTheScanDuration) {
    writeThreeJobs();
    EXPECT_EQ(view->startup().startupItems.size(), 2); // the samples, until the first scan lands

    {
        const BusyPool busy(BackgroundPools::utility());
        view->refreshStartupItems();
        EXPECT_TRUE(view->startup().isLoadingStartupItems);
        EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Analyse des LaunchAgents/Daemons..."));
        EXPECT_EQ(newestLog(), QStringLiteral("DÉMARRAGE: inventaire lancé"));
        EXPECT_EQ(view->missionEvents()[0].title, QStringLiteral("Scan démarrage lancé"));
        EXPECT_EQ(view->missionEvents()[0].detail, QStringLiteral("Inventaire des services"));
    }
    ASSERT_TRUE(waitUntil([this] { return !view->startup().isLoadingStartupItems; }));

    EXPECT_EQ(view->startup().startupItems.size(), 3);
    EXPECT_EQ(view->startup().startupItemsEnabled, 2);
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("3 élément(s) détecté(s), 2 actif(s)"));
    EXPECT_EQ(view->missionEvents()[0].title, QStringLiteral("Scan démarrage terminé"));
    EXPECT_EQ(view->missionEvents()[0].detail, QStringLiteral("3 élément(s) non-système"));
    EXPECT_EQ(view->missionEvents()[0].level, MissionEvent::Level::info);
    EXPECT_EQ(newestLog(), QStringLiteral("DÉMARRAGE: 3 détectés"));
    // The day is stored as its local midnight in UTC: 15 March 00:00 at +01:00 is 14 March 23:00Z.
    // The stopped clock makes the duration 0.0, so the average over this one scan is 0.00s.
    EXPECT_EQ(view->setting(Settings::startupScanHistory),
              QStringLiteral(R"([{"dayKey":"2026-03-14T23:00:00Z","durationSeconds":0.0}])"));
    EXPECT_EQ(view->startup().startupAverageText, QStringLiteral("0.00s (1 relevés/7j)"));
}

TEST_F(StartupFlow, ARefreshThatFindsNothingStillReportsAndRecords) {
    // The folders themselves are removed, not just emptied, so this also covers launchd folders
    // that don't exist. The empty result still replaces the two samples.
    for (const QString& folder : {tree.userAgents, tree.systemAgents, tree.systemDaemons})
        QDir(folder).removeRecursively();
    refresh();
    EXPECT_TRUE(view->startup().startupItems.isEmpty());
    EXPECT_EQ(view->startup().startupItemsEnabled, 0);
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("0 élément(s) détecté(s), 0 actif(s)"));
    EXPECT_EQ(view->missionEvents()[0].detail, QStringLiteral("0 élément(s) non-système"));
    EXPECT_EQ(newestLog(), QStringLiteral("DÉMARRAGE: 0 détectés"));
    EXPECT_EQ(view->loadStartupScanHistory().size(), 1);
}

TEST_F(StartupFlow, DisablingWritesThePlistThenUnloadsAndEnablingLoads) {
    writeThreeJobs();
    refresh();
    const StartupItem alpha = item(QStringLiteral("Alpha"));

    {
        const BusyPool busy(BackgroundPools::userInitiated());
        view->setStartupItem(alpha.id, false);
        EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Désactivation de Alpha..."));
    }
    ASSERT_TRUE(waitForOutcome());
    // The fake launchctl exits with 3, yet the toggle counts as done: the outcome follows the
    // write to the plist, not launchctl's exit status.
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Alpha désactivé"));
    EXPECT_FALSE(item(QStringLiteral("Alpha")).enabled);
    EXPECT_EQ(view->startup().startupItemsEnabled, 1);
    EXPECT_TRUE(LaunchdPlist::readJob(readFile(alphaPath))->disabled);
    EXPECT_EQ(tree.launchctlRuns(), QStringList{QStringLiteral("unload ") + alphaPath + QStringLiteral(" present")});
    EXPECT_TRUE(LaunchdPlist::readJob(tree.launchctlSnapshot())->disabled) << "launchctl ran before the write";

    {
        const BusyPool busy(BackgroundPools::userInitiated());
        view->setStartupItem(alpha.id, true);
        EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Activation de Alpha..."));
    }
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Alpha activé"));
    EXPECT_EQ(view->startup().startupItemsEnabled, 2);
    // value(1) is the second run, and gives an empty string if there was none, so a missing load
    // fails the comparison without an index out of range.
    EXPECT_EQ(tree.launchctlRuns().value(1), QStringLiteral("load ") + alphaPath + QStringLiteral(" present"));
    EXPECT_FALSE(LaunchdPlist::readJob(tree.launchctlSnapshot())->disabled);
    EXPECT_EQ(view->shell().lastErrorText, QStringLiteral("Aucune"));
}

TEST_F(StartupFlow, TwoQuickTogglesOfOneItemEndAsTheNewestAskedWhateverOrderTheyEndIn) {
    writeThreeJobs();
    refresh();
    const StartupItem alpha = item(QStringLiteral("Alpha"));
    // launchctl holds the first edit's unload until the test lets it go, so the second edit is asked meanwhile.
    const QString bin = QFileInfo(tree.layout.launchctl).path();
    // Replaces the fake for this test. An unload announces itself with the "held" file and then
    // polls for "go", while a load passes straight through. The log gets the verb alone, without
    // the path or its state.
    writeShellScript(tree.layout.launchctl, "dir=$(dirname \"$0\")\n"
                                            "if [ \"$1\" = unload ]; then\n"
                                            "  touch \"$dir/held\"\n"
                                            "  while [ ! -e \"$dir/go\" ]; do sleep 0.01; done\n"
                                            "fi\n"
                                            "echo \"$1\" >> \"$dir/launchctl.log\"\n");
    view->setStartupItem(alpha.id, false);
    // Once "held" exists, the first edit has written its plist and is inside launchctl, so the
    // second request is made while the first is still under way.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(bin + QStringLiteral("/held")); }));
    view->setStartupItem(alpha.id, true);
    QFile go(bin + QStringLiteral("/go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();

    // Two log lines are not enough, since a worker still has to return from launchctl and hand
    // over its result. The idle pool shows that both have finished.
    ASSERT_TRUE(waitUntil(
        [&] { return tree.launchctlRuns().size() == 2 && BackgroundPools::userInitiated().activeThreadCount() == 0; }));
    // Outcomes handed to the main thread may still be queued. These rounds deliver them, so a late
    // outcome of the first edit gets its chance to overwrite the second before the checks.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    // The load has to come after the held unload. Run in parallel, it could finish first, and
    // launchd would be left with the job unloaded while the plist says enabled.
    EXPECT_EQ(tree.launchctlRuns(), (QStringList{QStringLiteral("unload"), QStringLiteral("load")}));
    EXPECT_FALSE(LaunchdPlist::readJob(readFile(alphaPath))->disabled);
    EXPECT_TRUE(item(QStringLiteral("Alpha")).enabled);
    EXPECT_EQ(view->startup().startupItemsEnabled, 2);
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Alpha activé"));
}

TEST_F(StartupFlow, AFailedWriteReportsTheErrorRunsNothingAndKeepsTheItem) {
    writeThreeJobs();
    refresh();
    const StartupItem beta = item(QStringLiteral("Beta"));
    const QByteArray before = readFile(betaPath);
    {
        // The limit has to cover the wait too, because the write happens on a pool thread after
        // setStartupItem has returned. It applies to the whole process, so that thread is bound by
        // it.
        FileSizeLimit limit;
        view->setStartupItem(beta.id, false);
        ASSERT_TRUE(waitForOutcome());
    }
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Échec mise à jour Beta: Impossible d'écrire le plist"));
    EXPECT_EQ(view->shell().lastErrorText, QStringLiteral("Startup Beta: Impossible d'écrire le plist"));
    EXPECT_EQ(newestLog(), QStringLiteral("ERREUR : Startup Beta: Impossible d'écrire le plist"));
    EXPECT_TRUE(item(QStringLiteral("Beta")).enabled);
    EXPECT_EQ(view->startup().startupItemsEnabled, 2);
    EXPECT_EQ(readFile(betaPath), before);
    // The write comes before launchctl, so a failed write ends the edit with nothing to undo in
    // launchd.
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
}

TEST_F(StartupFlow, TheSampleItemsCannotBeEditedAndNothingRuns) {
    // No scan has run yet, so these are the built-in samples, whose paths are not absolute.
    const QList<StartupItem> samples = view->startup().startupItems;
    view->setStartupItem(samples[0].id, false);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Échec mise à jour Dropbox: Impossible de lire le plist"));
    EXPECT_EQ(view->shell().lastErrorText, QStringLiteral("Startup Dropbox: Impossible de lire le plist"));

    // A refusal can finish before the job is awaited, so the "..." status may already be replaced here.
    view->removeStartupItem(samples[1].id);
    ASSERT_TRUE(waitForOutcome());
    // The same kind of path is refused with a different text than in the toggle above: a toggle
    // reports a plist it can't read, a removal names the path itself.
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Échec suppression Slack: Chemin non absolu"));
    EXPECT_EQ(view->shell().lastErrorText, QStringLiteral("Suppression startup Slack: Chemin non absolu"));
    EXPECT_EQ(newestLog(), QStringLiteral("ERREUR : Suppression startup Slack: Chemin non absolu"));
    EXPECT_EQ(view->startup().startupItems.size(), 2);
    EXPECT_TRUE(view->startup().startupItems[0].enabled);
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
}

TEST_F(StartupFlow, RemovalUnloadsThenDeletesAndAMissingFileFailsAfterTheUnload) {
    writeThreeJobs();
    refresh();
    {
        const BusyPool busy(BackgroundPools::userInitiated());
        view->removeStartupItem(item(QStringLiteral("Beta")).id);
        EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Suppression de Beta..."));
    }
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Beta supprimé du démarrage"));
    EXPECT_FALSE(QFile::exists(betaPath));
    // Beta was enabled, so its removal lowers both numbers: from 3 items to 2, and from 2 active
    // to 1.
    EXPECT_EQ(view->startup().startupItems.size(), 2);
    EXPECT_EQ(view->startup().startupItemsEnabled, 1);
    EXPECT_EQ(tree.launchctlRuns(), QStringList{QStringLiteral("unload ") + betaPath + QStringLiteral(" present")});

    // Deletes the file behind the view's back. The item is still listed, so the removal can be
    // asked for and fails only once it looks for the file.
    QFile::remove(alphaPath);
    view->removeStartupItem(item(QStringLiteral("Alpha")).id);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Échec suppression Alpha: Fichier introuvable"));
    EXPECT_EQ(view->shell().lastErrorText, QStringLiteral("Suppression startup Alpha: Fichier introuvable"));
    // A failed removal keeps its item, so Alpha stays beside Gamma in the list.
    EXPECT_EQ(view->startup().startupItems.size(), 2);
    EXPECT_EQ(tree.launchctlRuns().value(1), QStringLiteral("unload ") + alphaPath + QStringLiteral(" absent"));
}

TEST_F(StartupFlow, AnEditThatLandsAfterARescanChangesTheFileButNoNewItem) {
    writeThreeJobs();
    refresh();
    // This copy comes from the first scan. The second one replaces the list, and the copy's id
    // then matches no item in it.
    const StartupItem stale = item(QStringLiteral("Alpha"));
    refresh();
    // A count that can't be right: finding 2 afterwards shows that it was worked out again from
    // the list, although the edit matched no item.
    RecordTestAccess::startup(*view).startupItemsEnabled = 99;
    view->performStartupItemToggle(stale, false);
    // Waits for the exact final text, so it doesn't depend on this direct call putting up a "..."
    // status first.
    ASSERT_TRUE(waitUntil([this] { return view->startup().startupStatus == QStringLiteral("Alpha désactivé"); }));
    EXPECT_TRUE(item(QStringLiteral("Alpha")).enabled);
    EXPECT_EQ(view->startup().startupItemsEnabled, 2);
    EXPECT_TRUE(LaunchdPlist::readJob(readFile(alphaPath))->disabled);
    EXPECT_EQ(tree.launchctlRuns().size(), 1);

    const QString status = view->startup().startupStatus;
    // Ids that belong to no item are ignored, so the status stays as the last edit left it.
    view->setStartupItem(QUuid::createUuid(), true);
    view->removeStartupItem(QUuid::createUuid());
    EXPECT_EQ(view->startup().startupStatus, status);
}

TEST_F(StartupFlow, RemovingAnItemWhoseNameIsNotUtf8RemovesThatFileAndNotItsLookAlike) {
    // "\xff" decoded loosely is U+FFFD, whose UTF-8 is the twin's name.
    const QString raw =
        tree.writeNamed(tree.userAgents, "org.t.raw-\xff.plist", LaunchdTree::xmlPlist(job("org.t.raw")));
    const QString twin =
        tree.writeNamed(tree.userAgents, "org.t.raw-\xef\xbf\xbd.plist", LaunchdTree::xmlPlist(job("org.t.twin")));
    const QByteArray twinBefore = readFile(twin);
    refresh();
    // Two items mean that the names were kept apart, though they look the same when decoded
    // loosely.
    EXPECT_EQ(view->startup().startupItems.size(), 2);
    const StartupItem rawItem = item(QStringLiteral("Raw"));
    EXPECT_EQ(rawItem.label, QStringLiteral("org.t.raw"));
    EXPECT_EQ(item(QStringLiteral("Twin")).label, QStringLiteral("org.t.twin"));

    view->setStartupItem(rawItem.id, false);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Raw désactivé"));
    EXPECT_TRUE(LaunchdPlist::readJob(readFile(raw))->disabled);

    // The id taken before the toggle still finds the item, since a toggle changes it in place and
    // no scan has run in between.
    view->removeStartupItem(rawItem.id);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(view->startup().startupStatus, QStringLiteral("Raw supprimé du démarrage"));
    EXPECT_FALSE(fileExists(raw));
    EXPECT_EQ(readFile(twin), twinBefore);
    EXPECT_EQ(view->startup().startupItems.size(), 1);
    // Both the toggle and the removal succeeded without launchctl, which takes UTF-8 paths and
    // would have been pointed at the twin.
    EXPECT_TRUE(tree.launchctlRuns().isEmpty());
}
