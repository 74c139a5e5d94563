/*
 * Takes uninstalling through ContentView, the record that holds the application's state, from the
 * request and its confirmation to the administrator prompt, the shredding sweep, the moves and the
 * final report. The fixture puts fakes in place of the system: a script answers the prompt, and a
 * trash notes paths without touching files. Checks therefore compare those notes with the record's
 * state. run() waits for the uninstallApps coroutine, while uninstallApp and moveItemToTrash
 * return their result directly. State lives in the record, so a test that builds a new one must do
 * so before it adds applications or switches the session on.
 */
#include "AppTree.h"
#include "FakeOsascript.h"

#include "app/ContentView.h"
#include "platform/ByteCountFormat.h"
#include "platform/Localized.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

constexpr double MiBInGB = 1.0 / 1024.0; // in GB

bool exists(const QString& path) {
    // lstat looks at the entry itself, so a link counts as existing even when its target is gone.
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

// A record over fake platform services, a fake AppleScript tool and applications whose residual files exist on
// disk (the bundles only go through the fake trash, which touches nothing).
struct Uninstall : ::testing::Test {
    QTemporaryDir root;
    TestPlatform test;
    FakeOsascript tool{root.filePath(QStringLiteral("tool"))};
    // Declared last and so destroyed first, while the fake services and the tool it was built on
    // are still alive.
    std::unique_ptr<ContentView> record;

    void SetUp() override {
        test.layout.osascript = tool.path();
        // Short times keep a complete uninstall to a fraction of a second. They are set before the
        // record is built, and tests that need others build a new record.
        test.layout.shredAnimation = 20ms;
        test.layout.shredPause = 40ms;
        record = std::make_unique<ContentView>(test.platform());
    }

    // The writable way into the state, for arranging a test. record->apps() gives the view used
    // for checking.
    AppsState& apps() { return RecordTestAccess::apps(*record); }

    // Leaves the state as a finished scan and a click would: the application is listed and
    // selected, its size is in the footprint, and its file list starts with the bundle. Nothing is
    // written to disk. An empty path means a place under Applications in the temporary folder.
    QUuid addApp(const QString& name, double sizeGB, bool canRemove = true, QString path = {}) {
        InstalledApp app;
        app.name = name;
        app.sizeGB = sizeGB;
        app.canRemove = canRemove;
        app.path =
            path.isEmpty() ? root.filePath(QStringLiteral("Applications/") + name + QStringLiteral(".app")) : path;
        app.locationHint = QFileInfo(app.path).absolutePath();
        apps().installedApps.append(app);
        apps().appFootprintGB += sizeGB;
        // The bundle's own entry has size 0 here; the bytes freed by a bundle come from sizeGB, as
        // the expected totals below show.
        apps().selectedAppFilesByID[app.id].append(AppFileEntry{QUuid::createUuid(), app.path, 0, false, true});
        apps().selectedAppIDs.insert(app.id);
        return app.id;
    }

    // A residual of the application, written on disk unless told otherwise.
    QString addResidual(const QUuid& appID, const QString& name, quint64 bytes, bool onDisk = true) {
        // The file holds a single byte whatever size is given. The size goes into the entry alone,
        // and it is what the freed total adds up.
        const QString path = root.filePath(QStringLiteral("Library/") + name);
        if (onDisk)
            AppTree::writeText(path, "r");
        apps().selectedAppFilesByID[appID].append(AppFileEntry{QUuid::createUuid(), path, bytes, true, false});
        return path;
    }

    // Keeps the task alive until the coroutine has finished. ASSERT leaves just this helper, so
    // after a timeout the calling test goes on and its own checks fail as well.
    void run(const QList<QUuid>& ids) {
        QCoro::Task<> task = record->uninstallApps(ids);
        ASSERT_TRUE(waitUntil([&task] { return task.isReady(); }));
    }

    bool listed(const QUuid& id) const {
        const auto& list = record->apps().installedApps;
        return std::any_of(list.cbegin(), list.cend(), [&id](const InstalledApp& app) { return app.id == id; });
    }
};

} // namespace

TEST_F(Uninstall, TheConfirmationShowsExactlyWhileIdentifiersArePending) {
    // With nothing selected, a request must not open an empty confirmation.
    record->requestUninstallOfSelection();
    EXPECT_FALSE(record->pendingUninstallBinding());

    const QUuid a = addApp(QStringLiteral("Alpha"), 0.5);
    const QUuid b = addApp(QStringLiteral("Beta"), 0.5);
    record->requestUninstallOfSelection();
    EXPECT_TRUE(record->pendingUninstallBinding());
    // Compared as sets, because the selection has no fixed order and neither do the pending
    // identifiers taken from it.
    EXPECT_EQ(QSet<QUuid>(apps().pendingUninstallIDs.cbegin(), apps().pendingUninstallIDs.cend()), QSet<QUuid>({a, b}));
    EXPECT_EQ(record->uninstallConfirmationMessage(),
              QStringLiteral("Supprimer 2 application(s) sélectionnée(s) et les placer dans la corbeille ?"));
    // The binding stays consistent when the interface writes back true: the two pending
    // identifiers remain as they were.
    record->setPendingUninstallBinding(true);
    EXPECT_EQ(apps().pendingUninstallIDs.size(), 2);

    QList<AlertAction> actions = record->uninstallConfirmationActions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].title, QStringLiteral("Annuler"));
    EXPECT_EQ(actions[0].role, AlertAction::Role::cancel);
    EXPECT_EQ(actions[1].title, QStringLiteral("Désinstaller"));
    EXPECT_EQ(actions[1].role, AlertAction::Role::destructive);
    // Cancelling empties the pending list but keeps the selection, so the user can ask again
    // without choosing anew.
    actions[0].perform();
    EXPECT_FALSE(record->pendingUninstallBinding());
    EXPECT_EQ(record->apps().selectedAppIDs.size(), 2);

    // Needed because the cancel above emptied the pending list, which the second action works
    // from.
    record->requestUninstallOfSelection();
    actions[1].perform();
    EXPECT_FALSE(record->pendingUninstallBinding());
    // The action starts the work and returns, so the flag is already up while nothing has been
    // awaited yet. The wait below then lets it finish.
    EXPECT_TRUE(record->apps().isUninstallingSelection);
    ASSERT_TRUE(waitUntil([this] { return !record->apps().isUninstallingSelection; }));
    EXPECT_EQ(test.trash->trashed.size(), 2);
    EXPECT_FALSE(record->pendingUninstallBinding());
}

TEST_F(Uninstall, ARefusedPromptTouchesNothing) {
    // Exit status 1 with text on standard error, as when the user dismisses the prompt. The line
    // feed at the end must be gone in the texts checked below.
    tool.answerActivation(1, "execution error: User canceled. (-128)\n");
    const QUuid a = addApp(QStringLiteral("Alpha"), 1.0);
    const QString residual = addResidual(a, QStringLiteral("Alpha.plist"), 100);
    // Counted beforehand, since a refusal must add no event at all, not even the one that
    // announces the start.
    const qsizetype events = record->missionEvents().size();

    run({a});

    EXPECT_EQ(record->apps().uninstallStatus,
              QStringLiteral("Suppression annulée: autorisation administrateur refusée."));
    EXPECT_EQ(record->shell().lastErrorText, QStringLiteral("execution error: User canceled. (-128)"));
    ASSERT_FALSE(record->systemLogs().isEmpty());
    // Only the end is compared, because the log line opens with a prefix in brackets. The newest
    // line comes first.
    EXPECT_TRUE(
        record->systemLogs().first().endsWith(QStringLiteral("] ERREUR : execution error: User canceled. (-128)")));
    EXPECT_EQ(record->startup().adminSessionStatus, QStringLiteral("Activation admin refusée"));
    EXPECT_FALSE(record->startup().adminSessionEnabled);
    EXPECT_FALSE(record->apps().isUninstallingSelection);
    EXPECT_TRUE(listed(a));
    EXPECT_TRUE(record->apps().selectedAppIDs.contains(a));
    // The bundle's entry and the residual, so the scan result is kept for another try.
    EXPECT_EQ(record->apps().selectedAppFilesByID.value(a).size(), 2);
    EXPECT_TRUE(exists(residual));
    EXPECT_TRUE(test.trash->trashed.isEmpty());
    EXPECT_EQ(record->missionEvents().size(), events);
    EXPECT_TRUE(test.sound->played.isEmpty());
}

TEST_F(Uninstall, OneFailingApplicationNeverStopsTheOthers) {
    const QUuid a = addApp(QStringLiteral("Alpha"), 2.0);
    const QUuid b = addApp(QStringLiteral("Beta"), 1.0);
    const QUuid c = addApp(QStringLiteral("Gamma"), 0.25);
    const QString aCache = addResidual(a, QStringLiteral("Alpha cache"), 3000);
    addResidual(a, QStringLiteral("Alpha gone"), 7000, false); // removed by hand since the scan
    const QString bPrefs = addResidual(b, QStringLiteral("Beta.plist"), 500);
    const QString cLocked = addResidual(c, QStringLiteral("Gamma locked"), 900);
    // Applications are listed in the order they were added, which makes index 1 Beta.
    const QString bBundle = record->apps().installedApps[1].path;
    // One bundle and one residual of a different application fail, so the two kinds of failure can
    // be told apart in the totals.
    test.trash->failing = {bBundle, cLocked};
    const double footprint = record->apps().appFootprintGB;

    run({a, b, c});

    // What counts is what moved: Alpha's 2 GB and Gamma's 0.25 GB at 1024³ bytes each, plus 3000
    // and 500 for two residuals, 2415922604 bytes in all. Beta's bundle, the file already gone
    // (7000) and the locked one (900) add nothing.
    const quint64 freed = quint64(2.0 * 1073741824.0) + 3000 + 500 + quint64(0.25 * 1073741824.0);
    // 2 of 3 bundles moved, and the two residuals are Alpha's cache and Beta's preferences. The
    // locked file is the one out of reach; the file already gone counts neither as erased nor as
    // failed.
    EXPECT_EQ(record->apps().uninstallStatus, QStringLiteral("2/3 app(s) • 2 résidu(s) effacé(s) • ") +
                                                  ByteCountFormat::file(freed) +
                                                  QStringLiteral(" libérés • 1 résidu(s) inaccessibles"));
    EXPECT_EQ(test.trash->trashed.size(), 4); // Alpha, its cache, Beta's preferences, Gamma
    EXPECT_TRUE(test.trash->trashed.contains(aCache));
    EXPECT_TRUE(test.trash->trashed.contains(bPrefs));
    EXPECT_FALSE(listed(a));
    EXPECT_TRUE(listed(b));
    EXPECT_FALSE(listed(c));
    // The selection and the file lists are emptied for Beta too, although it stays listed, so
    // another attempt starts from a new selection.
    EXPECT_TRUE(record->apps().selectedAppIDs.isEmpty());
    EXPECT_TRUE(record->apps().selectedAppFilesByID.isEmpty());
    EXPECT_TRUE(record->apps().shreddingAppIDs.isEmpty());
    EXPECT_TRUE(record->apps().shreddingSweepByID.isEmpty());
    EXPECT_FALSE(record->apps().isUninstallingSelection);
    // 3.25 before, less 2.0 and 0.25 for the two bundles that moved. Beta's 1.0 stays in the
    // footprint.
    EXPECT_DOUBLE_EQ(record->apps().appFootprintGB, footprint - 2.25);

    // Events come newest first, so the report of the end is at index 0 and the announcement of the
    // start at index 1.
    ASSERT_GE(record->missionEvents().size(), 2);
    EXPECT_EQ(record->missionEvents()[0].title, QStringLiteral("Désinstallation terminée"));
    EXPECT_EQ(record->missionEvents()[0].detail,
              QStringLiteral("2/3 app(s) • 2 résidus • ") + ByteCountFormat::file(freed));
    EXPECT_EQ(record->missionEvents()[0].level, MissionEvent::Level::info);
    EXPECT_EQ(record->missionEvents()[1].title, QStringLiteral("Désinstallation"));
    EXPECT_EQ(record->missionEvents()[1].detail, QStringLiteral("3 app(s) sélectionnée(s)"));
    EXPECT_EQ(record->missionEvents()[1].level, MissionEvent::Level::warning);
    // One sound for the whole run, not one for each application.
    EXPECT_EQ(test.sound->played, QList<RetroSound>({RetroSound::shred}));
    EXPECT_EQ(record->shell().lastErrorText, QStringLiteral("Aucune"));
}

TEST_F(Uninstall, WhenNoBundleMovesTheFirstFailureIsTheStatus) {
    const QUuid a = addApp(QStringLiteral("Alpha"), 1.0);
    const QUuid b = addApp(QStringLiteral("Beta"), 1.0, false);
    const QString betaResidual = addResidual(b, QStringLiteral("Beta.plist"), 10);
    test.trash->failing = {record->apps().installedApps[0].path};

    // The first identifier belongs to no application. It still counts in the total, hence "0/3"
    // below, but the status names Alpha, the first application that failed.
    run({QUuid::createUuid(), a, b});

    EXPECT_EQ(record->apps().uninstallStatus, QStringLiteral("Échec suppression Alpha: recycle refused by the test"));
    EXPECT_TRUE(record->missionEvents()[0].detail.startsWith(QStringLiteral("0/3 app(s) • ")));
    EXPECT_TRUE(listed(a));
    EXPECT_TRUE(listed(b));
    // The protected application keeps its residuals and its scan.
    EXPECT_TRUE(exists(betaResidual));
    EXPECT_EQ(record->apps().selectedAppFilesByID.value(b).size(), 2);
    EXPECT_TRUE(test.trash->trashed.isEmpty());
}

TEST_F(Uninstall, NothingInsideTheProtectedFolderIsMoved) {
    // Moves the protected area into the temporary folder, so the rule can be tried without the
    // real system folder.
    test.layout.protectedSystemFolder = root.filePath(QStringLiteral("System"));
    record = std::make_unique<ContentView>(test.platform());
    // Two separate grounds for protection: Mail is flagged as not removable at an ordinary path,
    // while Notes is removable by its flag but lies inside the protected folder.
    const QUuid flagged = addApp(QStringLiteral("Mail"), 1.0, false);
    const QUuid underSystem =
        addApp(QStringLiteral("Notes"), 1.0, true, root.filePath(QStringLiteral("System/Applications/Notes.app")));
    const QUuid plain = addApp(QStringLiteral("Plain"), 1.0);
    const QString lockedResidual = root.filePath(QStringLiteral("System/Library/Plain.plist"));
    AppTree::writeText(lockedResidual, "p");
    // Added by hand because addResidual puts its files under Library, outside the protected
    // folder.
    apps().selectedAppFilesByID[plain].append(AppFileEntry{QUuid::createUuid(), lockedResidual, 5, true, false});

    for (const QUuid& id : {flagged, underSystem}) {
        const UninstallOutcome outcome = record->uninstallApp(id);
        EXPECT_FALSE(outcome.appMoved);
        EXPECT_EQ(outcome.errorMessage, QStringLiteral("Application protégée: ") + outcome.name);
    }
    const UninstallOutcome outcome = record->uninstallApp(plain);
    EXPECT_TRUE(outcome.appMoved);
    // A protected residual is refused by itself and does not keep its application from moving. Its
    // 5 bytes are missing from the freed total, which is exactly 1 GB.
    EXPECT_EQ(outcome.residualsFailed, 1);
    EXPECT_EQ(outcome.freedBytes, quint64(1073741824));
    EXPECT_EQ(test.trash->trashed, QStringList({root.filePath(QStringLiteral("Applications/Plain.app"))}));
    // The recycle fallback was not asked either, so the refusal comes before any route is tried.
    EXPECT_TRUE(test.trash->recycled.isEmpty());
}

TEST_F(Uninstall, TheFootprintNeverGoesBelowZero) {
    const QUuid a = addApp(QStringLiteral("Alpha"), 3.0);
    // Set after addApp, which adds its 3.0 to the footprint. Taking 3.0 from 1.0 would give -2.0,
    // and the result must stop at 0.
    apps().appFootprintGB = 1.0;
    EXPECT_TRUE(record->uninstallApp(a).appMoved);
    EXPECT_EQ(record->apps().appFootprintGB, 0.0);
}

TEST_F(Uninstall, TheShreddingSweepRunsFromOneToZeroDuringThePause) {
    // The pause leaves wide room after the animation, so a loaded machine still sees the sweep reach 0.
    test.layout.shredAnimation = 200ms;
    test.layout.shredPause = 2000ms;
    record = std::make_unique<ContentView>(test.platform());
    // Switched on after the rebuild, since a new record starts with the session off, and then
    // uninstalling does not stop for a prompt.
    RecordTestAccess::startup(*record).adminSession.sessionActive = true;
    const QUuid a = addApp(QStringLiteral("Alpha"), 0.1);
    // Each value as it is written: the last one can be replaced within the turn that writes it.
    const MarkedValues<double> sweeps(*record, StateArea::apps,
                                      [this, a] { return record->apps().shreddingSweepByID.value(a, -1.0); });

    run({a});
    QList<double> seen;
    for (const double sweep : sweeps.values()) {
        // Drops the times without a sweep and repeated values, which occur when something else in
        // the same state area changes.
        if (sweep >= 0 && (seen.isEmpty() || seen.last() != sweep))
            seen.append(sweep);
    }

    // At least a start, a step between and the end, so a sweep that jumped straight from 1 to 0
    // would fail.
    ASSERT_GE(seen.size(), 3);
    // Not compared with 1 exactly, because some of the 200 ms may have passed before the first
    // value is written.
    EXPECT_GT(seen.first(), 0.7);
    EXPECT_EQ(seen.last(), 0.0);
    // Read backwards the values must rise, which means that the sweep never grows again on its way
    // down.
    EXPECT_TRUE(std::is_sorted(seen.crbegin(), seen.crend()));
    EXPECT_TRUE(tool.runs().isEmpty()); // the session was already on: no prompt
}

TEST_F(Uninstall, ARecordThatGoesAwayDuringThePauseMovesNothing) {
    // Long enough for the record to be destroyed well before the moves would start.
    test.layout.shredPause = 5000ms;
    record = std::make_unique<ContentView>(test.platform());
    const QUuid a = addApp(QStringLiteral("Alpha"), 0.1);
    QCoro::Task<> task = record->uninstallApps({a});
    ASSERT_TRUE(waitUntil([this] { return record->apps().isUninstallingSelection; }));
    // Destroys the record while the coroutine is suspended. The task is a local of the test and
    // outlives it, and it must still finish, without touching the record that is gone.
    record.reset();
    EXPECT_TRUE(waitUntil([&task] { return task.isReady(); }));
    EXPECT_TRUE(test.trash->trashed.isEmpty());
}

// The routes of one move: the trash, then the administrator (only for a permission error while the session is
// on), then the file manager's recycle; the caller sees the recycle's error, or the first one when the recycle
// did not answer.
TEST_F(Uninstall, EachMoveTakesItsRoutesInOrder) {
    enum class First { moves, fails, denied };
    using Answer = FakeTrash::RecycleAnswer;
    // The first four values after the label arrange the fakes; the rest are what must follow from
    // them.
    struct Case {
        const char* what;
        First trash;
        bool sessionOn;
        bool adminFails;
        Answer recycle;
        bool moved;
        bool adminRuns;
        bool recycleAsked;
        QString error;
        bool permissionDenied;
    };
    const QString recycleError = QStringLiteral("recycle refused by the test");
    // Two rules need care. The administrator is tried for a denial and not for other failures, and
    // only with the session on. If the recycle answers, its error replaces the first one and the
    // permission flag is lost; if it stays silent, both remain.
    const Case cases[] = {
        {"plain move", First::moves, true, false, Answer::refuses, true, false, false, {}, false},
        {"administrator route", First::denied, true, false, Answer::refuses, true, true, false, {}, false},
        {"administrator fails, recycle moves", First::denied, true, true, Answer::moves, true, true, true, {}, false},
        {"administrator fails, recycle refuses", First::denied, true, true, Answer::refuses, false, true, true,
         recycleError, false},
        {"session off: no administrator", First::denied, false, false, Answer::refuses, false, false, true,
         recycleError, false},
        {"other failure: no administrator", First::fails, true, false, Answer::moves, true, false, true, {}, false},
        {"silent recycle: the first error", First::denied, false, false, Answer::staysSilent, false, false, true,
         QStringLiteral("permission refused by the test"), true},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A numbered folder gives each case its own item, as an earlier case may really have moved
        // its file away.
        const QString item = root.filePath(QStringLiteral("items/%1/Tool.app").arg(index++));
        AppTree::writeText(item + QStringLiteral("/Contents/x"), "x");
        test.trash->failing = c.trash == First::fails ? QSet<QString>({item}) : QSet<QString>();
        test.trash->denied = c.trash == First::denied ? QSet<QString>({item}) : QSet<QString>();
        test.trash->recycleAnswer = c.recycle;
        test.trash->recycled.clear();
        RecordTestAccess::startup(*record).adminSession.sessionActive = c.sessionOn;
        // The tool keeps its failure status in a file, so cases without a failure remove it;
        // otherwise the setting of an earlier case would carry over.
        if (c.adminFails)
            tool.failMoves(1);
        else
            QFile::remove(root.filePath(QStringLiteral("tool/move-status")));
        // The tool's list of runs grows through the whole test, so each case looks at the
        // difference.
        const qsizetype runsBefore = tool.runs().size();

        const std::optional<TrashMoveError> error = record->moveItemToTrash(item);

        EXPECT_EQ(!error, c.moved) << c.what;
        EXPECT_EQ(tool.runs().size() - runsBefore, c.adminRuns ? 1 : 0) << c.what;
        EXPECT_EQ(!test.trash->recycled.isEmpty(), c.recycleAsked) << c.what;
        if (error) {
            EXPECT_EQ(error->description, c.error) << c.what;
            EXPECT_EQ(error->permissionDenied, c.permissionDenied) << c.what;
        }
        // Only the administrator route really moves the item here: the fake trash and recycle touch nothing.
        EXPECT_EQ(exists(item), !(c.adminRuns && !c.adminFails)) << c.what;
    }
}

TEST_F(Uninstall, ABundleRefusedForPermissionSaysSo) {
    const QUuid a = addApp(QStringLiteral("Alpha"), 1.0);
    // Only the trash refuses for permission, and the session is off, so no administrator route
    // steps in.
    test.trash->denied = {record->apps().installedApps[0].path};
    test.trash->recycleAnswer = FakeTrash::RecycleAnswer::staysSilent; // so the permission error is what remains
    const UninstallOutcome outcome = record->uninstallApp(a);
    EXPECT_EQ(outcome.errorMessage,
              QStringLiteral("Accès refusé pour Alpha. Vérifie les droits (propriétaire/admin) dans Finder."));
}

TEST_F(Uninstall, TheAdministratorSessionSwitchesOnceAndOff) {
    EXPECT_FALSE(record->startup().adminSessionEnabled);
    EXPECT_EQ(record->startup().adminSessionStatus, Localized::text(QStringLiteral("status.adminInactive")));

    record->activateAdminMode();
    record->activateAdminMode();
    // The second activation finds the session on and does not prompt again, though it still plays
    // the confirm sound.
    EXPECT_EQ(tool.runs().size(), 1);
    EXPECT_TRUE(record->startup().adminSessionEnabled);
    EXPECT_TRUE(record->startup().adminSession.sessionActive);
    EXPECT_EQ(record->startup().adminSessionStatus, QStringLiteral("Mode admin actif pour cette session"));
    // takePlayed also empties the list, so the next check sees only the sounds made after this
    // one.
    EXPECT_EQ(test.sound->takePlayed(), QList<RetroSound>({RetroSound::confirm, RetroSound::confirm}));

    record->deactivateAdminMode();
    EXPECT_FALSE(record->startup().adminSessionEnabled);
    EXPECT_FALSE(record->startup().adminSession.sessionActive);
    EXPECT_EQ(record->startup().adminSessionStatus, QStringLiteral("Mode admin inactif"));
    EXPECT_EQ(test.sound->takePlayed(), QList<RetroSound>({RetroSound::powerDown}));

    // Off again, so the uninstall asks once more.
    const QUuid a = addApp(QStringLiteral("Alpha"), 0.1);
    run({a});
    EXPECT_EQ(tool.runs().size(), 2);
    EXPECT_EQ(record->startup().adminSessionStatus, QStringLiteral("Mode admin actif pour cette session"));
    EXPECT_TRUE(record->startup().adminSessionEnabled);

    // Sets just the displayed flag to false while the session itself is still on. The sync must
    // bring the flag back into line with the session, not the reverse.
    RecordTestAccess::startup(*record).adminSessionEnabled = false;
    record->syncAdminSessionTask();
    EXPECT_TRUE(record->startup().adminSessionEnabled);
}

TEST_F(Uninstall, ARefusedActivationKeepsTheSessionOffWithTheReason) {
    struct Case {
        std::function<void()> arrange;
        QString status;
    };
    // The reason is the tool's error text without its line feed if there is any, otherwise the
    // exit code. The third row sets an environment variable that marks a sandboxed process.
    const Case cases[] = {
        {[this] { tool.answerActivation(1, "User canceled.\n"); },
         QStringLiteral("Activation admin refusée: User canceled.")},
        {[this] { tool.answerActivation(1); },
         QStringLiteral("Activation admin refusée: osascript a échoué (code 1).")},
        {[] { qputenv("APP_SANDBOX_CONTAINER_ID", QByteArray()); },
         QStringLiteral(
             "Activation admin refusée: App Sandbox actif: le prompt admin via Apple Events peut être bloqué.")},
    };
    // All rows share one record and one tool, so each row also shows that the status of the row
    // before is replaced.
    for (const Case& c : cases) {
        c.arrange();
        record->activateAdminMode();
        EXPECT_EQ(record->startup().adminSessionStatus, c.status);
        EXPECT_FALSE(record->startup().adminSessionEnabled);
        EXPECT_FALSE(record->startup().adminSession.sessionActive);
        EXPECT_EQ(test.sound->takePlayed(), QList<RetroSound>({RetroSound::denied}));
    }
    // The environment belongs to the whole process, so a variable left behind would make later
    // activations fail in other tests.
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_EQ(tool.runs().size(), 2); // the sandbox refuses before the tool runs
    // A refused activation by itself reports through the session status alone. A refusal during an
    // uninstall, by contrast, also sets the last error.
    EXPECT_EQ(record->shell().lastErrorText, QStringLiteral("Aucune"));
}
