/*
 * Runs the record's cleaning operations against real files and checks the disk, the published
 * state, the system log and the notifications. The fixture lays out a small machine, points the
 * platform's layout at it and builds a record; a test then usually takes an inventory, sets the
 * selection and starts a run. That order matters: a run works from the zones the last inventory
 * listed and closes with another inventory, so sizes and status read afterwards come from that
 * second measurement. The operations are coroutines, whose end markWhenDone turns into a flag that
 * waitUntil watches.
 */
#include "support/FileTree.h"

#include "app/ContentView.h"
#include "disk/CleaningTexts.h"
#include "platform/BackgroundPools.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The task is taken by value, so the coroutine's own frame keeps it alive across the await.
// Callers drop the returned task and the body still runs on to set the flag, which must therefore
// outlive the task.
QCoro::Task<> markWhenDone(QCoro::Task<> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// Waits for an operation of the record to end, as its caller awaiting it would.
bool finishes(QCoro::Task<> task) {
    bool done = false;
    markWhenDone(std::move(task), &done);
    return waitUntil([&] { return done; });
}

// A machine with the eight zones laid out under this test's own folder: the user caches where the macOS layout puts
// them, so the Safari caches lie inside; no developer tools.
class CleaningFlowTest : public ::testing::Test {
protected:
    // The record is built last, from a platform whose layout already names the folders. Developer
    // folders are left out, so those three zones appear in the list but measure 0.
    CleaningFlowTest() {
        tree.folder("home");
        for (const char* folder :
             {"home/Library", "home/Library/Caches", "home/Library/Caches/app", "home/Library/Caches/com.apple.Safari",
              "home/Library/Logs", "data", "data/Trash", "data/Trash/files", "data/Trash/info", "tmp"})
            tree.folder(folder);
        tree.file("home/Library/Caches/app/blob", 40000);
        tree.file("home/Library/Caches/com.apple.Safari/cache.db", 30000);
        tree.file("home/Library/Logs/app.log", 20000);
        tree.file("data/Trash/files/old", 10000);
        tree.file("data/Trash/info/old.trashinfo", 100);
        tree.file("tmp/scratch", 5000);
        platform.layout.home = tree.path("home");
        platform.layout.userCaches = tree.path("home/Library/Caches");
        platform.layout.trash = tree.path("data/Trash");
        platform.layout.temporaryFolder = tree.path("tmp");
        record = std::make_unique<ContentView>(platform.platform());
    }

    // Reads the disk at the moment of the call, so what a run should free has to be summed before
    // the run removes the files.
    quint64 bytes(const char* relative) const { return FileTree::allocated(tree.at(relative)); }
    // Gives 0 both for a zone measured as empty and for a kind missing from the list.
    quint64 sizeOf(CleaningTargetKind kind) const {
        for (const CleaningTarget& target : record->cleaning().cleaningTargets) {
            if (target.kind == kind)
                return target.sizeBytes;
        }
        return 0;
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
    // the failure recorded.
    void inventory() { ASSERT_TRUE(finishes(record->refreshCleaningTargets())); }
    void selectOnly(std::set<CleaningTargetKind> kinds) {
        RecordTestAccess::cleaning(*record).cleaningSelectedKinds = std::move(kinds);
    }

    // Members are destroyed in reverse order: the record goes first, then the platform it was
    // built from, then the files.
    FileTree tree = FileTree::inHome("machine");
    TestPlatform platform;
    std::unique_ptr<ContentView> record;
};

// The Safari folder lies inside the user caches, so its bytes belong to two zones and enter the
// total twice. By written lengths the sum is 70000 + 20000 + 10100 + 5000 + 30000 = 135100, of
// which 30000 are the second count; the sizes compared are those FileTree::allocated gives.
TEST_F(CleaningFlowTest, InventoryListsTheEightZonesWithSafariCountedTwice) {
    inventory();
    const CleaningState& state = record->cleaning();
    ASSERT_EQ(state.cleaningTargets.size(), 8);
    const QString home = tree.path("home");
    const struct {
        CleaningTargetKind kind;
        QString title;
        QString path;
        quint64 size;
    } expected[] = {
        {CleaningTargetKind::userCaches, "Caches utilisateur", home + "/Library/Caches",
         bytes("home/Library/Caches/app/blob") + bytes("home/Library/Caches/com.apple.Safari/cache.db")},
        {CleaningTargetKind::userLogs, "Logs utilisateur", home + "/Library/Logs", bytes("home/Library/Logs/app.log")},
        {CleaningTargetKind::trash, "Corbeille utilisateur", tree.path("data/Trash"),
         bytes("data/Trash/files/old") + bytes("data/Trash/info/old.trashinfo")},
        {CleaningTargetKind::temporaryFiles, "Temporaires système (utilisateur)", tree.path("tmp"),
         bytes("tmp/scratch")},
        {CleaningTargetKind::safariCaches, "Caches Safari", home + "/Library/Caches/com.apple.Safari",
         bytes("home/Library/Caches/com.apple.Safari/cache.db")},
        {CleaningTargetKind::xcodeDerivedData, "Xcode DerivedData", home + "/Library/Developer/Xcode/DerivedData", 0},
        {CleaningTargetKind::xcodeArchives, "Xcode Archives", home + "/Library/Developer/Xcode/Archives", 0},
        {CleaningTargetKind::simulatorCaches, "Caches Simulateur iOS", home + "/Library/Developer/CoreSimulator/Caches",
         0},
    };
    quint64 total = 0;
    for (int i = 0; i < 8; ++i) {
        const CleaningTarget& target = state.cleaningTargets[i];
        EXPECT_EQ(target.kind, expected[i].kind) << i;
        EXPECT_EQ(target.title, expected[i].title) << i;
        EXPECT_EQ(target.path, expected[i].path) << i;
        EXPECT_EQ(target.sizeBytes, expected[i].size) << i;
        total += target.sizeBytes;
    }
    EXPECT_FALSE(state.isScanningCleaning);
    const QString text = CleaningTexts::byteCount(total);
    EXPECT_EQ(state.cleaningStatus, "Inventaire terminé: 8 zone(s), " + text + " récupérables");
    // section() from field 1 drops everything up to the first space, which is the bracketed
    // prefix, so only the message is compared.
    EXPECT_EQ(record->systemLogs().first().section(QLatin1Char(' '), 1),
              "NETTOYAGE: inventaire terminé (" + text + " récupérables)");
    EXPECT_DOUBLE_EQ(record->telemetry().cacheToCleanGB, double(total) / 1e9); // the archives are 0 anyway
    // Before any health refresh the score is the total of the starting sub-scores, not the placeholder 72.
    EXPECT_EQ(record->telemetry().healthScore, 92);
    EXPECT_TRUE(platform.sound->played.isEmpty());
}

// A selection that is not empty outlives an inventory, while an empty one is replaced by the
// starting set. Changing the selection does not touch the estimate, which is worked out again by
// the next inventory.
TEST_F(CleaningFlowTest, SelectionSurvivesInventoriesUnlessEmptiedAndLeavesTheEstimateAlone) {
    inventory();
    const double estimate = record->telemetry().cacheToCleanGB;
    const CleaningTarget logs = record->cleaning().cleaningTargets[1];
    record->toggleCleaningSelection(logs);
    EXPECT_FALSE(record->cleaning().cleaningSelectedKinds.contains(CleaningTargetKind::userLogs));
    EXPECT_DOUBLE_EQ(record->telemetry().cacheToCleanGB, estimate);
    record->selectAllCleaningZones();
    EXPECT_EQ(record->cleaning().cleaningSelectedKinds.size(), 8u);
    record->selectRecommendedCleaningZones();
    EXPECT_EQ(record->cleaning().cleaningSelectedKinds, CleaningTargetKinds::selectedAtStart());

    // With the trash alone selected the estimate becomes that zone's size: it covers the selected
    // zones, not the whole list.
    selectOnly({CleaningTargetKind::trash});
    inventory();
    EXPECT_EQ(record->cleaning().cleaningSelectedKinds, std::set<CleaningTargetKind>{CleaningTargetKind::trash});
    EXPECT_DOUBLE_EQ(record->telemetry().cacheToCleanGB, double(sizeOf(CleaningTargetKind::trash)) / 1e9);
    selectOnly({});
    inventory();
    EXPECT_EQ(record->cleaning().cleaningSelectedKinds, CleaningTargetKinds::selectedAtStart());
}

TEST_F(CleaningFlowTest, ASecondInventoryRequestWhileOneRunsDoesNothing) {
    bool first = false;
    // The task starts running when it is called and hands back control at its first suspension, so
    // the scanning flag is already up on the next line. The second request returns without asking
    // for another pass, which leaves a single line in the log.
    markWhenDone(record->refreshCleaningTargets(), &first);
    EXPECT_TRUE(record->cleaning().isScanningCleaning);
    EXPECT_TRUE(finishes(record->refreshCleaningTargets())); // returns at once
    EXPECT_FALSE(first);
    EXPECT_EQ(record->cleaning().cleaningStatus, "Inventaire des zones de nettoyage...");
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_EQ(record->systemLogs().size(), 1);
}

TEST_F(CleaningFlowTest, ARunEmptiesTheSelectedZonesReportsAndMeasuresAgain) {
    inventory();
    selectOnly({CleaningTargetKind::userLogs, CleaningTargetKind::trash, CleaningTargetKind::xcodeArchives});
    const quint64 freed =
        bytes("home/Library/Logs/app.log") + bytes("data/Trash/files/old") + bytes("data/Trash/info/old.trashinfo");
    ASSERT_TRUE(finishes(record->runCleaning(record->cleaning().cleaningSelectedKinds)));
    const CleaningState& state = record->cleaning();
    const QString text = CleaningTexts::byteCount(freed);
    EXPECT_FALSE(state.isCleaningNow);
    // The trash gives two deletions, the item and its description, and the logs one, which makes
    // the 3 in the summary line and the notification below.
    EXPECT_EQ(state.cleaningLastFreedBytes, freed);
    EXPECT_DOUBLE_EQ(state.cleaningProgress, 1.0);
    EXPECT_EQ(state.cleaningCurrentTargetTitle, "-");
    EXPECT_EQ(state.cleaningCurrentPath, "-");
    // The archives measured 0, so only two zones ran; the others were skipped.
    EXPECT_EQ(state.cleaningDeletedFilesLog,
              QStringList({">>> SECTION: Logs utilisateur", "  ✓ app.log",
                           "<<< FIN: Logs utilisateur | suppr: 1 | échecs: 0", ">>> SECTION: Corbeille utilisateur",
                           "  ✓ old", "  ✓ old.trashinfo", "<<< FIN: Corbeille utilisateur | suppr: 2 | échecs: 0"}));
    for (const CleaningTarget& target : state.cleaningTargets) {
        const bool cleaned = target.kind == CleaningTargetKind::userLogs || target.kind == CleaningTargetKind::trash;
        EXPECT_EQ(state.cleaningRunStateByKind.at(target.kind),
                  cleaned ? CleaningRunState::done : CleaningRunState::skipped);
    }
    // The closing inventory measured the emptied zones.
    EXPECT_EQ(sizeOf(CleaningTargetKind::userLogs), 0u);
    EXPECT_EQ(sizeOf(CleaningTargetKind::trash), 0u);
    EXPECT_GT(sizeOf(CleaningTargetKind::userCaches), 0u);
    EXPECT_TRUE(state.cleaningStatus.startsWith("Inventaire terminé: 8 zone(s), "));
    // Newest first: the closing inventory's line, then the run's.
    EXPECT_TRUE(record->systemLogs()[1].endsWith("] NETTOYAGE: " + text + " libérés (3 suppr., 0 échecs)"));
    ASSERT_EQ(platform.notifier->posted.size(), 1);
    EXPECT_EQ(platform.notifier->posted[0].title, "NETTOYAGE TERMINE");
    EXPECT_EQ(platform.notifier->posted[0].body, "ESPACE LIBERE: " + text + " | FICHIERS SUPPR.: 3");
    EXPECT_TRUE(FileTree::exists(tree.at("home/Library/Caches/app/blob")));
}

// The user caches run first and take com.apple.Safari with them. The Safari zone then finds no
// folder, which ends it as done with 0 deletions and 0 failures, not as skipped: the inventory
// before the run had still measured it above 0.
TEST_F(CleaningFlowTest, TheSafariZoneFindsItsFolderGoneAfterTheUserCaches) {
    inventory();
    selectOnly({CleaningTargetKind::userCaches, CleaningTargetKind::safariCaches});
    // The zone can end in the turn it starts, so its status is watched as written, not as the views see it.
    const MarkedValues<QString> statuses(*record, StateArea::cleaning,
                                         [&] { return record->cleaning().cleaningStatus; });
    ASSERT_TRUE(finishes(record->runCleaning(record->cleaning().cleaningSelectedKinds)));
    const QStringList& log = record->cleaning().cleaningDeletedFilesLog;
    EXPECT_EQ(log.mid(log.indexOf(">>> SECTION: Caches Safari")),
              QStringList({">>> SECTION: Caches Safari", "<<< FIN: Caches Safari | suppr: 0 | échecs: 0"}));
    EXPECT_TRUE(statuses.contains("Nettoyage en cours (2/2): Caches Safari"));
    EXPECT_EQ(record->cleaning().cleaningRunStateByKind.at(CleaningTargetKind::safariCaches), CleaningRunState::done);
}

// The thousand files, the folder many and the scratch file from the fixture make 1002 items. Of
// the 1003 earlier lines (heading and items) the log keeps the last 240, and the end line brings
// it to 241; the count in that line still covers all 1002.
TEST_F(CleaningFlowTest, TheLogKeepsTheNewest240ItemLinesAndTheEndLine) {
    tree.folder("tmp/many");
    for (int i = 0; i < 1000; ++i)
        tree.file("tmp/item" + std::to_string(i), 1);
    inventory();
    double highest = 0;
    bool wentBack = false;
    // Samples the progress at each change signal and remembers the highest value seen. Values
    // outside a run are ignored, so a reset once the run is over does not count as going back.
    QObject::connect(record.get(), &ContentView::changed, [&] {
        const double progress = record->cleaning().cleaningProgress;
        if (record->cleaning().isCleaningNow) {
            wentBack = wentBack || progress < highest;
            highest = std::max(highest, progress);
        }
    });
    const CleaningTarget temporary = record->cleaning().cleaningTargets[3];
    record->cleanZoneAction(temporary);
    // The end of the run is read from the flag, which works because the flag is raised before the
    // action returns.
    ASSERT_TRUE(waitUntil([&] { return !record->cleaning().isCleaningNow; }));
    const QStringList& log = record->cleaning().cleaningDeletedFilesLog;
    ASSERT_EQ(log.size(), 241);
    EXPECT_TRUE(log.first().startsWith("  ✓ "));
    EXPECT_EQ(log.last(), "<<< FIN: Temporaires système (utilisateur) | suppr: 1002 | échecs: 0");
    EXPECT_FALSE(wentBack);
    EXPECT_LE(highest, 1.0);
}

TEST_F(CleaningFlowTest, ARunOverNothingFinishesAtOnceAndStillMeasures) {
    inventory();
    ASSERT_TRUE(finishes(record->runCleaning({})));
    const CleaningState& state = record->cleaning();
    EXPECT_EQ(state.cleaningDeletedFilesLog, QStringList());
    // This loop would pass on an empty map, so the size check after it is needed to show that all
    // eight kinds were given a state.
    for (const auto& [kind, runState] : state.cleaningRunStateByKind)
        EXPECT_EQ(runState, CleaningRunState::skipped);
    EXPECT_EQ(state.cleaningRunStateByKind.size(), 8u);
    EXPECT_TRUE(platform.notifier->posted.isEmpty());
    EXPECT_TRUE(record->systemLogs()[1].endsWith("NETTOYAGE: Zéro Ko libérés (0 suppr., 0 échecs)"));
    EXPECT_TRUE(record->systemLogs()[0].contains("NETTOYAGE: inventaire terminé"));
    EXPECT_EQ(state.cleaningLastFreedBytes, 0u);
}

// In a temporary folder others write in too, what a program holds stays, and the log says so rather than
// nothing, and why; the freed bytes are those of what went.
TEST_F(CleaningFlowTest, AnItemInUseInASharedTemporaryFolderShowsInTheLogAsNotRemoved) {
    ::chmod(tree.at("tmp").c_str(), 01777);
    tree.folder("tmp/session");
    tree.file("tmp/session/open", 4000);
    tree.file("tmp/session/loose", 4000);
    tree.folder("tmp/pipes");
    tree.fifo("tmp/pipes/fifo");
    // This process plays the program that holds the file: its descriptor stays open for the whole
    // run.
    const int fd = ::open(tree.at("tmp/session/open").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    inventory();
    const quint64 freed = bytes("tmp/scratch") + bytes("tmp/session/loose");
    ASSERT_TRUE(finishes(record->runCleaning({CleaningTargetKind::temporaryFiles})));
    ::close(fd);
    const CleaningState& state = record->cleaning();
    EXPECT_TRUE(FileTree::exists(tree.at("tmp/session/open")));
    EXPECT_FALSE(FileTree::exists(tree.at("tmp/session/loose")));
    ASSERT_EQ(state.cleaningDeletedFilesLog.size(), 5);
    EXPECT_TRUE(state.cleaningDeletedFilesLog.contains("  ✓ scratch"));
    EXPECT_TRUE(state.cleaningDeletedFilesLog.contains("  - session (non supprimé: en cours d'utilisation)"));
    EXPECT_TRUE(state.cleaningDeletedFilesLog.contains(
        "  - pipes (non supprimé: contient un tube, une socket ou un périphérique)"));
    // Deletions count top-level items, and only scratch went whole. Kept items are not failures,
    // hence the 0.
    EXPECT_EQ(state.cleaningDeletedFilesLog.last(),
              "<<< FIN: Temporaires système (utilisateur) | suppr: 1 | échecs: 0");
    EXPECT_EQ(state.cleaningLastFreedBytes, freed);
}

TEST_F(CleaningFlowTest, ASecondRunRequestWhileOneRunsDoesNothing) {
    inventory();
    bool first = false;
    markWhenDone(record->runCleaning({CleaningTargetKind::userLogs}), &first);
    EXPECT_TRUE(record->cleaning().isCleaningNow);
    // The trash request is dropped, not kept for later: after the first run has ended the trash
    // still has its size and is not marked done.
    EXPECT_TRUE(finishes(record->runCleaning({CleaningTargetKind::trash})));
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_FALSE(record->cleaning().cleaningRunStateByKind.at(CleaningTargetKind::trash) == CleaningRunState::done);
    EXPECT_GT(sizeOf(CleaningTargetKind::trash), 0u);
}

// A closed window takes the record with it; the removal it started must not carry on through the zone. The pool
// is kept busy until the record is gone, so the removal starts only after that.
TEST_F(CleaningFlowTest, ARunStopsWhenTheRecordGoes) {
    inventory();
    QThreadPool& pool = BackgroundPools::userInitiated();
    std::atomic<int> busy = 0;
    std::atomic<bool> release = false;
    const int threads = pool.maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool.start([&] {
            ++busy;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // Without this wait a blocker might still be queued, and the removal could find a free thread.
    ASSERT_TRUE(waitUntil([&] { return busy == threads; }));
    // The run gets as far as handing its removal to the full pool; destroying the record next
    // leaves that work queued with nobody to report to.
    record->runCleaning({CleaningTargetKind::userLogs});
    record.reset();
    release = true;
    // The pool is idle only after the queued removal has had its turn, so the file check below
    // comes late enough to catch one that carried on.
    ASSERT_TRUE(waitUntil([&] { return pool.activeThreadCount() == 0; }));
    EXPECT_TRUE(FileTree::exists(tree.at("home/Library/Logs/app.log")));
}

TEST_F(CleaningFlowTest, AnInventoryAskedForDuringARunMeasuresAgainAfterIt) {
    inventory();
    bool inventoryDone = false;
    markWhenDone(record->refreshCleaningTargets(), &inventoryDone);
    // The run ends while that inventory still measures: its closing inventory is not lost.
    bool runDone = false;
    // A run over nothing reaches its closing inventory before it first suspends. One is still
    // measuring, so the request is noted in cleaningInventoryRequestedAgain, and a second pass
    // follows the first; the run ends only after that pass.
    markWhenDone(record->runCleaning({}), &runDone);
    EXPECT_TRUE(record->cleaning().cleaningInventoryRequestedAgain);
    ASSERT_TRUE(waitUntil([&] { return runDone; }));
    EXPECT_TRUE(inventoryDone);
    EXPECT_FALSE(record->cleaning().isScanningCleaning);
    EXPECT_FALSE(record->cleaning().cleaningInventoryRequestedAgain);
    int inventories = 0;
    for (const QString& line : record->systemLogs())
        inventories += line.contains("NETTOYAGE: inventaire terminé") ? 1 : 0;
    EXPECT_EQ(inventories, 3); // the first, the one running during the run, and its second pass
}

TEST_F(CleaningFlowTest, ARunWithoutAnInventoryCleansNothing) {
    // The record has no zones yet, so the kinds asked for match nothing and the files stay. The
    // run still ends with an inventory, which fills the list.
    ASSERT_TRUE(finishes(record->runCleaning(CleaningTargetKinds::selectedAtStart())));
    EXPECT_TRUE(FileTree::exists(tree.at("home/Library/Logs/app.log")));
    EXPECT_EQ(record->cleaning().cleaningTargets.size(), 8); // the closing inventory
}

} // namespace
