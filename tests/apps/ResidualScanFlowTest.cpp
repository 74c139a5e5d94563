#include "AppTree.h"

#include "app/ContentView.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A machine with application bundles, their Library leftovers and a fake Spotlight that waits, then lists the
// files of Downloads/<bundle identifier>/.
struct FlowMachine {
    QTemporaryDir root;
    TestPlatform test;
    QString applications = root.path() + QStringLiteral("/Applications");
    QString home = root.path() + QStringLiteral("/home");
    std::unique_ptr<ContentView> view;

    explicit FlowMachine(const char* spotlightDelay = "0") {
        test.layout.home = home;
        test.layout.systemApplications = applications;
        const QByteArray downloads = (home + QStringLiteral("/Downloads/")).toUtf8();
        test.layout.mdfind = AppTree::makeScript(
            root.path() + QStringLiteral("/mdfind"),
            QByteArray("id=$(printf '%s' \"$2\" | sed \"s/.*== '\\(.*\\)'/\\1/\")\nsleep ") + spotlightDelay +
                "\nfor f in '" + downloads + "'\"$id\"/*; do [ -e \"$f\" ] && printf '%s\\000' \"$f\"; done\n");
        QDir().mkpath(applications);
    }

    void addApp(const QString& name, qint64 bytes, int downloads = 0) {
        const QString identifier = QStringLiteral("com.example.") + name;
        AppTree::makeBundle(applications, name, bytes, identifier, AppTree::PlistFormat::binary);
        AppTree::writeFile(home + QStringLiteral("/Library/Containers/") + identifier + QStringLiteral("/data"), 10);
        for (int i = 0; i < downloads; ++i)
            AppTree::writeFile(
                home + QStringLiteral("/Downloads/%1/f%2").arg(identifier).arg(i, 2, 10, QLatin1Char('0')), i + 1);
    }

    void start() {
        view = std::make_unique<ContentView>(test.platform());
        view->refreshInstalledApps();
        ASSERT_TRUE(waitUntil([this] { return !view->apps().isLoadingInstalledApps; }));
    }

    const InstalledApp& app(const QString& name) const {
        for (const auto& app : view->apps().installedApps) {
            if (app.name == name)
                return app;
        }
        ADD_FAILURE() << "no application " << name.toStdString();
        return view->apps().installedApps.first();
    }

    QString newestLog() const { return view->systemLogs().value(0); }
};

// Notes how many live rows an application had when its result arrived, to show that no row comes after it.
class RowsAtResult final : public QObject {
public:
    RowsAtResult(const ContentView& view, QUuid id) : m_view(view), m_id(id) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent*) override {
        if (!seen && m_view.apps().selectedAppFilesByID.contains(m_id))
            seen = m_view.apps().liveScanRowsByAppID.value(m_id).size();
        return false;
    }
    std::optional<qsizetype> seen;

private:
    const ContentView& m_view;
    QUuid m_id;
};

void drainEvents() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(InstalledAppsFlow, RefreshListsTheAppsAndClearsThePreviousSelection) {
    FlowMachine machine;
    machine.addApp(QStringLiteral("Small"), 1 * MiB);
    machine.addApp(QStringLiteral("Large"), 3 * MiB);
    machine.view = std::make_unique<ContentView>(machine.test.platform());
    ContentView& view = *machine.view;

    view.refreshInstalledApps();
    EXPECT_TRUE(view.apps().isLoadingInstalledApps);
    EXPECT_EQ(view.apps().uninstallStatus, QStringLiteral("Inventaire des applications..."));
    EXPECT_TRUE(machine.newestLog().endsWith(QStringLiteral("] APPS: inventaire lancé")));
    ASSERT_TRUE(waitUntil([&] { return !view.apps().isLoadingInstalledApps; }));

    ASSERT_EQ(view.apps().installedApps.size(), 2);
    EXPECT_EQ(view.apps().installedApps[0].name, QStringLiteral("Large"));
    EXPECT_EQ(view.apps().uninstallStatus, QStringLiteral("2 applications détectées"));
    EXPECT_TRUE(machine.newestLog().endsWith(QStringLiteral("] APPS: 2 détectées")));
    EXPECT_DOUBLE_EQ(view.apps().appFootprintGB,
                     view.apps().installedApps[0].sizeGB + view.apps().installedApps[1].sizeGB);

    const QUuid oldID = view.apps().installedApps[0].id;
    view.toggleAppSelection(view.apps().installedApps[0]);
    ASSERT_TRUE(waitUntil([&] { return view.apps().loadingFilesForAppIDs.isEmpty(); }));
    RecordTestAccess::apps(view).pendingUninstallIDs = {oldID};
    RecordTestAccess::apps(view).shreddingAppIDs = {oldID};
    RecordTestAccess::apps(view).isUninstallingSelection = true;
    view.refreshInstalledApps();
    ASSERT_TRUE(waitUntil([&] { return !view.apps().isLoadingInstalledApps; }));

    EXPECT_NE(view.apps().installedApps[0].id, oldID);
    EXPECT_TRUE(view.apps().selectedAppIDs.isEmpty());
    EXPECT_FALSE(view.apps().selectedAppForDeepScanID.has_value());
    EXPECT_TRUE(view.apps().selectedAppFilesByID.isEmpty());
    EXPECT_TRUE(view.apps().fileScanProgressByAppID.isEmpty());
    EXPECT_TRUE(view.apps().liveScanRowsByAppID.isEmpty());
    EXPECT_TRUE(view.apps().shreddingAppIDs.isEmpty());
    EXPECT_FALSE(view.apps().isUninstallingSelection);
    EXPECT_EQ(view.apps().pendingUninstallIDs, QList<QUuid>{oldID}); // the confirmation stays as it was
    EXPECT_EQ(view.activeBackgroundTaskCount(), 0);
}

TEST(InstalledAppsFlow, NoApplicationFoldersMeansZeroApplications) {
    TestPlatform test;
    QTemporaryDir root;
    test.layout.home = root.path();
    test.layout.systemApplications = root.path() + QStringLiteral("/Applications");
    ContentView view(test.platform());
    view.refreshInstalledApps();
    ASSERT_TRUE(waitUntil([&] { return !view.apps().isLoadingInstalledApps; }));
    EXPECT_EQ(view.apps().uninstallStatus, QStringLiteral("0 applications détectées"));
    EXPECT_EQ(view.apps().appFootprintGB, 0.0);
}

TEST(ResidualScanFlow, TickingScansLiveAndAppliesEveryRowBeforeTheResult) {
    FlowMachine machine;
    machine.addApp(QStringLiteral("Alpha"), 1 * MiB, 40);
    machine.start();
    ContentView& view = *machine.view;
    const InstalledApp app = machine.app(QStringLiteral("Alpha"));
    RowsAtResult watcher(view, app.id);

    view.toggleAppSelection(app);
    EXPECT_TRUE(view.apps().selectedAppIDs.contains(app.id));
    EXPECT_EQ(view.apps().selectedAppForDeepScanID, app.id);
    EXPECT_TRUE(view.apps().loadingFilesForAppIDs.contains(app.id));
    EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(app.id), 0.02);
    ASSERT_TRUE(waitUntil([&] { return !view.apps().loadingFilesForAppIDs.contains(app.id); }));
    drainEvents();

    const QList<AppFileEntry> files = view.apps().selectedAppFilesByID.value(app.id);
    ASSERT_EQ(files.size(), 42); // bundle, container, 40 downloads
    EXPECT_EQ(files[0].path, app.path);
    EXPECT_FALSE(files[0].isResidual);
    const QList<LiveScanRow> rows = view.apps().liveScanRowsByAppID.value(app.id);
    ASSERT_EQ(rows.size(), 43);
    EXPECT_EQ(rows[0].path, app.path); // the preparation's row, then the scanner's own report
    EXPECT_EQ(rows[1].path, app.path);
    EXPECT_EQ(watcher.seen.value_or(rows.size()), rows.size());
    EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(app.id), 1.0);
    EXPECT_FALSE(view.apps().fileScanTimedOutByAppID.contains(app.id));
    EXPECT_EQ(view.activeBackgroundTaskCount(), 0);
}

TEST(ResidualScanFlow, RowsReachTheMainThreadInBatchesNotOneCallEach) {
    constexpr int downloads = 400;
    FlowMachine machine;
    machine.addApp(QStringLiteral("Alpha"), 1 * MiB, downloads);
    machine.start();
    ContentView& view = *machine.view;
    const InstalledApp app = machine.app(QStringLiteral("Alpha"));

    struct CallCounter final : QObject {
        int calls = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            calls += event->type() == QEvent::MetaCall;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    view.toggleAppSelection(app);
    ASSERT_TRUE(waitUntil([&] { return !view.apps().loadingFilesForAppIDs.contains(app.id); }));
    drainEvents();
    QCoreApplication::instance()->removeEventFilter(&counter);

    EXPECT_EQ(view.apps().liveScanRowsByAppID.value(app.id).size(), 300); // the newest rows the list keeps
    EXPECT_EQ(view.apps().selectedAppFilesByID.value(app.id).size(), downloads + 2);
    EXPECT_LT(counter.calls, downloads / 4) << "one queued call per row found";
}

TEST(ResidualScanFlow, UntickingWhileScanningClearsTheEntriesUntilTheScanEnds) {
    FlowMachine machine("0.3");
    machine.addApp(QStringLiteral("Alpha"), 1 * MiB, 2);
    machine.start();
    ContentView& view = *machine.view;
    const InstalledApp app = machine.app(QStringLiteral("Alpha"));

    view.toggleAppSelection(app);
    view.toggleAppSelection(app);
    EXPECT_TRUE(view.apps().selectedAppIDs.isEmpty());
    EXPECT_FALSE(view.apps().selectedAppForDeepScanID.has_value());
    EXPECT_FALSE(view.apps().loadingFilesForAppIDs.contains(app.id));
    EXPECT_FALSE(view.apps().fileScanProgressByAppID.contains(app.id));
    EXPECT_FALSE(view.apps().liveScanRowsByAppID.contains(app.id));

    ASSERT_TRUE(waitUntil([&] { return view.apps().selectedAppFilesByID.contains(app.id); }));
    EXPECT_EQ(view.apps().selectedAppFilesByID.value(app.id).size(), 4);
    EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(app.id), 1.0);
}

TEST(ResidualScanFlow, AScanOfAnApplicationNoLongerListedIsDropped) {
    FlowMachine machine("0.4");
    machine.addApp(QStringLiteral("Alpha"), 1 * MiB, 2);
    machine.start();
    ContentView& view = *machine.view;
    const InstalledApp app = machine.app(QStringLiteral("Alpha"));

    view.toggleAppSelection(app);
    ASSERT_TRUE(view.apps().loadingFilesForAppIDs.contains(app.id));
    // A new inventory lists the applications again under new ids while the scan still waits for Spotlight.
    view.refreshInstalledApps();
    ASSERT_TRUE(waitUntil([&] { return !view.apps().isLoadingInstalledApps; }));
    waitUntil([] { return false; }, 700);
    EXPECT_TRUE(view.apps().selectedAppFilesByID.isEmpty());
    EXPECT_TRUE(view.apps().liveScanRowsByAppID.isEmpty()) << "no row of the dropped scan arrives either";
    EXPECT_TRUE(view.apps().fileScanProgressByAppID.isEmpty());
}

TEST(InstalledAppsFlow, ASecondRefreshWhileOneRunsIsIgnored) {
    FlowMachine machine;
    machine.addApp(QStringLiteral("Alpha"), 1 * MiB);
    machine.view = std::make_unique<ContentView>(machine.test.platform());
    ContentView& view = *machine.view;
    view.refreshInstalledApps();
    view.refreshInstalledApps();
    ASSERT_TRUE(waitUntil([&] { return !view.apps().isLoadingInstalledApps; }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(view.systemLogs().filter(QStringLiteral("APPS: inventaire lancé")).size(), 1);
    EXPECT_EQ(view.systemLogs().filter(QStringLiteral("APPS: 1 détectées")).size(), 1);
}

TEST(ResidualScanFlow, TheTimeLimitKeepsWhatWasFoundBeforeTheSlowSpotlightRun) {
    FlowMachine machine("1");
    machine.test.layout.residualScanLimit = 500ms;
    machine.addApp(QStringLiteral("Alpha"), 1 * MiB, 3);
    machine.start();
    ContentView& view = *machine.view;
    const InstalledApp app = machine.app(QStringLiteral("Alpha"));

    QElapsedTimer timer;
    timer.start();
    view.toggleAppSelection(app);
    ASSERT_TRUE(waitUntil([&] { return !view.apps().loadingFilesForAppIDs.contains(app.id); }));
    // The limit is looked at between steps, so the Spotlight run in progress ends first.
    EXPECT_GE(timer.elapsed(), 900);

    const QList<AppFileEntry> files = view.apps().selectedAppFilesByID.value(app.id);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].path, app.path);
    EXPECT_TRUE(files[1].path.endsWith(QStringLiteral("/Containers/com.example.Alpha")));
    EXPECT_TRUE(view.apps().fileScanTimedOutByAppID.contains(app.id));
    EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(app.id), 1.0);

    // A new scan clears the mark at its start.
    view.toggleAppSelection(app);
    view.toggleAppSelection(app);
    EXPECT_FALSE(view.apps().fileScanTimedOutByAppID.contains(app.id));
    ASSERT_TRUE(waitUntil([&] { return !view.apps().loadingFilesForAppIDs.contains(app.id); }));
}

TEST(ResidualScanFlow, ABatchScansAtMostThreeAtOnceAndClearsItsFlag) {
    FlowMachine machine("0.2");
    const QStringList names = {"A1", "A2", "A3", "A4", "A5"};
    for (const QString& name : names)
        machine.addApp(name, 1 * MiB, 1);
    machine.start();
    ContentView& view = *machine.view;

    const qsizetype logsBefore = view.systemLogs().size();
    view.batchResidualScanAction(); // nothing ticked: nothing happens
    EXPECT_FALSE(view.apps().isBatchResidualScanRunning);
    EXPECT_EQ(view.systemLogs().size(), logsBefore);

    for (const auto& app : view.apps().installedApps)
        RecordTestAccess::apps(view).selectedAppIDs.insert(app.id);
    RecordTestAccess::apps(view).selectedAppIDs.insert(QUuid::createUuid()); // gone from the inventory: skipped
    view.batchResidualScanAction();
    EXPECT_TRUE(view.apps().isBatchResidualScanRunning);
    EXPECT_TRUE(machine.newestLog().endsWith(QStringLiteral("] RESIDUS: scan lot lancé (6)")));

    qsizetype mostAtOnce = 0;
    ASSERT_TRUE(waitUntil([&] {
        mostAtOnce = std::max(mostAtOnce, view.apps().loadingFilesForAppIDs.size());
        return !view.apps().isBatchResidualScanRunning;
    }));
    EXPECT_EQ(mostAtOnce, 3);
    for (const auto& app : view.apps().installedApps) {
        EXPECT_EQ(view.apps().selectedAppFilesByID.value(app.id).size(), 3) << app.name.toStdString();
        EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(app.id), 1.0);
    }
    EXPECT_TRUE(machine.newestLog().endsWith(QStringLiteral("] RESIDUS: scan lot terminé")));
    EXPECT_TRUE(view.apps().loadingFilesForAppIDs.isEmpty());
    EXPECT_EQ(view.activeBackgroundTaskCount(), 0);
}

TEST(ResidualScanFlow, LiveRowsKeepTheNewestThreeHundredAndNudgeTheProgress) {
    TestPlatform test;
    ContentView view(test.platform());
    const QUuid id = QUuid::createUuid();
    RecordTestAccess::apps(view).loadingFilesForAppIDs.insert(id);
    RecordTestAccess::apps(view).fileScanProgressByAppID[id] = 0.5;
    for (int i = 0; i < 5; ++i)
        view.appendLiveScanRow(id, QStringLiteral("/r%1").arg(i), true);
    EXPECT_NEAR(view.apps().fileScanProgressByAppID.value(id), 0.5175, 1e-12);
    for (int i = 5; i < 305; ++i)
        view.appendLiveScanRow(id, QStringLiteral("/r%1").arg(i), true);
    const QList<LiveScanRow> rows = view.apps().liveScanRowsByAppID.value(id);
    ASSERT_EQ(rows.size(), 300);
    EXPECT_EQ(rows.first().path, QStringLiteral("/r5"));
    EXPECT_EQ(rows.last().path, QStringLiteral("/r304"));
    EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(id), 0.99);

    RecordTestAccess::apps(view).loadingFilesForAppIDs.remove(id);
    RecordTestAccess::apps(view).fileScanProgressByAppID[id] = 1.0;
    view.appendLiveScanRow(id, QStringLiteral("/late"), true);
    EXPECT_EQ(view.apps().liveScanRowsByAppID.value(id).last().path, QStringLiteral("/late"));
    EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(id), 1.0);
}

TEST(ResidualScanFlow, TheTickerWritesItsOwnRunningValueOverTheRowNudges) {
    TestPlatform test;
    ContentView view(test.platform());
    const QUuid id = QUuid::createUuid();
    RecordTestAccess::apps(view).loadingFilesForAppIDs.insert(id);
    RecordTestAccess::apps(view).fileScanProgressByAppID[id] = 0.02;
    auto ticker = std::make_shared<TaskHandle>();
    view.runAppFileScanProgressTicker(id, ticker);
    ASSERT_TRUE(waitUntil([&] { return view.apps().fileScanProgressByAppID.value(id) != 0.02; }));
    EXPECT_NEAR(view.apps().fileScanProgressByAppID.value(id), 0.04, 1e-12);

    for (int i = 0; i < 5; ++i)
        view.appendLiveScanRow(id, QStringLiteral("/r%1").arg(i), true);
    EXPECT_NEAR(view.apps().fileScanProgressByAppID.value(id), 0.0575, 1e-12);
    // The next tick does not add to the nudged value: it writes the ticker's own 0.04 + 0.018.
    ASSERT_TRUE(waitUntil([&] { return std::abs(view.apps().fileScanProgressByAppID.value(id) - 0.0575) > 1e-9; }));
    EXPECT_NEAR(view.apps().fileScanProgressByAppID.value(id), 0.058, 1e-12);

    // Once the application is no longer loading, the ticker leaves the value alone; a cancel ends it.
    RecordTestAccess::apps(view).loadingFilesForAppIDs.remove(id);
    RecordTestAccess::apps(view).fileScanProgressByAppID[id] = 1.0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(id), 1.0);
    ticker->cancel();
    RecordTestAccess::apps(view).loadingFilesForAppIDs.insert(id);
    drainEvents();
    timer.restart();
    while (timer.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_DOUBLE_EQ(view.apps().fileScanProgressByAppID.value(id), 1.0);
}

TEST(InstalledAppsFlow, TheSearchDotsCycleOnlyWhileLoading) {
    TestPlatform test;
    ContentView view(test.platform());
    RecordTestAccess::apps(view).isLoadingInstalledApps = true;
    auto dots = std::make_shared<TaskHandle>();
    view.runInstalledAppsSearchDots(dots);
    QStringList seen;
    ASSERT_TRUE(waitUntil([&] {
        if (seen.isEmpty() || seen.last() != view.apps().uninstallStatus)
            seen << view.apps().uninstallStatus;
        return seen.size() == 4;
    }));
    EXPECT_EQ(seen, (QStringList{"Recherche des apps.", "Recherche des apps..", "Recherche des apps...",
                                 "Recherche des apps."}));

    RecordTestAccess::apps(view).isLoadingInstalledApps = false;
    RecordTestAccess::apps(view).uninstallStatus = QStringLiteral("3 applications détectées");
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(view.apps().uninstallStatus, QStringLiteral("3 applications détectées"));
    dots->cancel();
    drainEvents();
}
