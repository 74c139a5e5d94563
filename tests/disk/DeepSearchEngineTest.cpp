/*
 * Builds small folder trees on disk, searches them with DeepSearchEngine and checks the counts,
 * findings, callbacks and stop reasons that come back. Recorder collects what the callbacks
 * deliver, to be compared with the returned result. The limit tests rely on low limits being
 * raised to a floor, so they create enough items or readings to cross that floor. Where a number
 * depends on time, a fake clock and a single worker make it exact. The last test goes through
 * ContentView instead of calling the engine directly.
 */
#include "disk/DeepSearchEngine.h"
#include "app/ContentView.h"
#include "platform/FileSystemCalls.h"
#include "platform/StoragePaths.h"
#include "platform/SystemLayout.h"
#include "support/FileTree.h"
#include "support/TestPlatform.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Records every call the engine makes, in order.
struct Recorder {
    std::vector<std::pair<double, QString>> progress;
    QList<MalwareFinding> findings;

    // The returned function keeps a pointer to this Recorder, so the Recorder must outlive the
    // search it is passed to.
    DeepSearchEngine::Progress progressCall() {
        return [this](double fraction, const QString& path) { progress.emplace_back(fraction, path); };
    }
    DeepSearchEngine::FindingSink findingCall() {
        return [this](const MalwareFinding& finding) { findings.append(finding); };
    }
};

// Keeps the order of the result, for tests where that order is what is being checked; pathsOf
// sorts, for tests where it is not.
QStringList unsortedPathsOf(const QList<MalwareFinding>& findings) {
    QStringList paths;
    for (const MalwareFinding& finding : findings)
        paths.append(finding.path);
    return paths;
}

QStringList pathsOf(const QList<MalwareFinding>& findings) {
    QStringList paths = unsortedPathsOf(findings);
    paths.sort();
    return paths;
}

// The defaults are far above what the small trees here reach, so a test passes only the limit it
// wants to hit.
DeepSearchEngine::Limits limits(qint64 maxFindings = 1200, qint64 maxFiles = 900000, double timeout = 480) {
    return {maxFindings, maxFiles, timeout};
}

// A steady clock that moves on by one second at each reading.
DeepSearchEngine::Clock tickingClock() {
    // The counter sits behind a shared pointer because the clock may be copied, and the copies
    // must go on with one count. It is atomic so that several workers could read it. fetch_add
    // gives the value before the addition, so the first reading is 0.
    auto now = std::make_shared<std::atomic<int>>(0);
    return [now] { return double(now->fetch_add(1)); };
}

} // namespace

// Queries below are chosen so that the temporary folder's own path (part of every item's path) never holds them.

TEST(DeepSearchEngine, AnEmptyOrBlankQueryCountsEveryItemAndFindsNothing) {
    FileTree tree;
    tree.folder("a");
    tree.written("a/b.txt", "x");
    tree.written("c", "x");
    for (const QString& query : {QString(), QStringLiteral("   \n\t ")}) {
        Recorder calls;
        const MalwareScanResult result =
            DeepSearchEngine().search({tree.rootPath()}, query, limits(), calls.progressCall(), calls.findingCall());
        // The three items are a, a/b.txt and c; the root itself is not counted.
        EXPECT_EQ(result.scannedFilesCount, 3) << query.toStdString();
        EXPECT_EQ(result.totalMatchesCount, 0);
        EXPECT_TRUE(result.findings.isEmpty());
        EXPECT_TRUE(calls.findings.isEmpty());
        EXPECT_FALSE(result.isPartial);
        EXPECT_EQ(result.hashedFilesCount, 0);
    }
}

TEST(DeepSearchEngine, AMatchingFolderMatchesWithEverythingBelowIt) {
    FileTree tree;
    tree.written("Invoice-2024.pdf", "x");
    tree.folder("Invoices");
    tree.written("Invoices/a.txt", "x");
    tree.folder("Invoices/sub");
    tree.written("Invoices/sub/b.txt", "x");
    tree.written("other.txt", "x");
    tree.written("INVOICE", "x");

    Recorder calls;
    const MalwareScanResult result = DeepSearchEngine().search({tree.rootPath()}, QStringLiteral("  INVOICE \n"),
                                                               limits(), calls.progressCall(), calls.findingCall());
    // Capitals sort before small letters in byte order, so INVOICE precedes Invoice-2024.pdf. The
    // files in Invoices are listed because their path holds the query, though their own names do
    // not.
    const QStringList expected = {tree.path("INVOICE"),      tree.path("Invoice-2024.pdf"),
                                  tree.path("Invoices"),     tree.path("Invoices/a.txt"),
                                  tree.path("Invoices/sub"), tree.path("Invoices/sub/b.txt")};
    EXPECT_EQ(unsortedPathsOf(result.findings), expected) << "depth first, in name order";
    EXPECT_EQ(result.totalMatchesCount, 6);
    // The six matches and other.txt.
    EXPECT_EQ(result.scannedFilesCount, 7);
    EXPECT_FALSE(result.isPartial);
    // Each finding reached the callback once, when it was met, the same as in the result.
    ASSERT_EQ(calls.findings.size(), result.findings.size());
    for (qsizetype i = 0; i < result.findings.size(); ++i) {
        const MalwareFinding& finding = result.findings[i];
        // Looks each finding up by id instead of by position, since several workers may meet
        // matches in another order than the result lists them.
        EXPECT_EQ(std::count_if(calls.findings.begin(), calls.findings.end(),
                                [&](const MalwareFinding& live) { return live.id == finding.id; }),
                  1);
        // The reason quotes the query as it was compared: trimmed and in lower case.
        EXPECT_EQ(finding.reason, QStringLiteral("Correspondance texte: \"invoice\""));
        EXPECT_EQ(finding.severity, MalwareSeverity::high);
        EXPECT_EQ(finding.category, MalwareCategory::unknown);
        EXPECT_FALSE(finding.family.has_value());
        EXPECT_EQ(finding.source, QStringLiteral("DeepSearch"));
    }
    // The count by id above only means something if two findings do not share an id.
    EXPECT_NE(result.findings[0].id, result.findings[1].id);
}

TEST(DeepSearchEngine, QueriesAreTextNeverPatternsAndMayCrossAFolderBoundary) {
    FileTree tree;
    tree.folder("Invoices");
    tree.written("Invoices/a.txt", "x");
    tree.written("star*.log", "x");
    tree.written("plain.log", "x");
    tree.written("ÉTÉ.txt", "x");
    tree.written("root-$(touch pwned)", "x");
    // "voices/a" begins in a folder's name and ends in a file's name, so the whole path is
    // compared. "*" finds only the name that has a star in it, "[a-z]" finds nothing, and "été"
    // finds ÉTÉ.txt, so case is ignored beyond ASCII too. Lists of several paths must be written
    // in sorted order, because pathsOf sorts.
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"voices/a", {tree.path("Invoices/a.txt")}},
        {"*", {tree.path("star*.log")}},
        {".log", {tree.path("plain.log"), tree.path("star*.log")}},
        {"été", {tree.path("ÉTÉ.txt")}},
        {"$(touch", {tree.path("root-$(touch pwned)")}},
        {"[a-z]", {}},
    };
    for (const auto& c : cases) {
        const MalwareScanResult result =
            DeepSearchEngine().search({tree.rootPath()}, QString::fromUtf8(c.query), limits());
        EXPECT_EQ(pathsOf(result.findings), c.expected) << c.query;
    }
    // The name with shell text in it was handled as a name only: no file called pwned appeared in
    // the tree.
    EXPECT_FALSE(QFileInfo::exists(tree.rootPath() + QStringLiteral("/pwned")));
}

TEST(DeepSearchEngine, NamesWithLineFeedsAndInvalidUtf8AreFoundAndKeepTheirBytes) {
    FileTree tree;
    tree.written("line\nfeed-name", "x");
    // The bytes ff and fe never occur in valid UTF-8, so a plain conversion to text would lose
    // them.
    tree.written("bad\xff\xfe-name", "x");
    tree.written("other", "x");
    const MalwareScanResult result = DeepSearchEngine().search({tree.rootPath()}, QStringLiteral("NAME"), limits());
    ASSERT_EQ(result.findings.size(), 2);
    for (const MalwareFinding& finding : result.findings) {
        struct stat info {};
        // The text path converts back to the very bytes on disk.
        EXPECT_EQ(::lstat(StoragePaths::toNative(finding.path).constData(), &info), 0) << finding.path.toStdString();
    }
    // The word stands right after the line feed, so the name was not cut at that point.
    EXPECT_EQ(DeepSearchEngine().search({tree.rootPath()}, QStringLiteral("feed"), limits()).totalMatchesCount, 1);
}

TEST(DeepSearchEngine, LinksAreItemsButNeverFollowed) {
    FileTree tree;
    tree.folder("a");
    tree.written("a/loopy-file", "x");
    // These links lead to their own folder, to the one above and to the root. Following any of
    // them would meet the same items again and push the count past five.
    tree.symlink(".", "a/loop-self");
    tree.symlink("..", "a/loop-up");
    tree.symlink(tree.root(), "loop-root");
    const MalwareScanResult result = DeepSearchEngine().search({tree.rootPath()}, QStringLiteral("loop"), limits());
    // Five items are a, a/loopy-file and the three links; all but a hold "loop".
    EXPECT_EQ(result.scannedFilesCount, 5);
    EXPECT_EQ(result.totalMatchesCount, 4);
    EXPECT_FALSE(result.isPartial);
}

TEST(DeepSearchEngine, TheItemLimitIsExactAndNeverUnder5000) {
    FileTree tree;
    for (int f = 0; f < 10; ++f) {
        tree.folder("d" + std::to_string(f));
        for (int i = 0; i < 499; ++i)
            tree.written("d" + std::to_string(f) + "/i" + std::to_string(i), "");
    }
    // 10 folders of 499 items: 5000 items, exactly the limit that 100 stands for.
    for (int workers : {1, 4}) {
        // Using up the limit exactly is not a cut: the search is partial only when an item is left
        // over.
        const MalwareScanResult whole = DeepSearchEngine(FileSystemCalls::system(), workers)
                                            .search({tree.rootPath()}, QStringLiteral("needle"), limits(1200, 100));
        EXPECT_EQ(whole.scannedFilesCount, 5000) << workers;
        EXPECT_FALSE(whole.isPartial) << workers;
    }
    // Item 5001 is the one that no longer fits. The count must stop at 5000 with four workers as
    // well, so they have to share one budget.
    tree.written("one-more", "");
    for (int workers : {1, 4}) {
        const MalwareScanResult cut = DeepSearchEngine(FileSystemCalls::system(), workers)
                                          .search({tree.rootPath()}, QStringLiteral("needle"), limits(1200, 100));
        EXPECT_EQ(cut.scannedFilesCount, 5000) << workers;
        EXPECT_TRUE(cut.isPartial) << workers;
        EXPECT_FALSE(cut.stoppedByTimeout) << workers;
    }
}

TEST(DeepSearchEngine, TheTimeLimitIsReadOnEveryItemAndNeverUnder30Seconds) {
    FileTree tree;
    for (int i = 0; i < 100; ++i)
        tree.written("tick-" + std::to_string(i), "");
    // The clock reads 0 at the start and one second more at each item: item 31 is past the limit of 30 s.
    for (double timeout : {5.0, std::nan("")}) {
        Recorder calls;
        // With one worker the readings follow the items one by one, which is what makes the count
        // of 30 exact.
        const MalwareScanResult result = DeepSearchEngine(FileSystemCalls::system(), 1, tickingClock())
                                             .search({tree.rootPath()}, QStringLiteral("tick-"),
                                                     limits(1200, 900000, timeout), calls.progressCall());
        EXPECT_EQ(result.scannedFilesCount, 30);
        EXPECT_EQ(result.totalMatchesCount, 30);
        EXPECT_TRUE(result.isPartial);
        EXPECT_TRUE(result.stoppedByTimeout);
    }
}

TEST(DeepSearchEngine, ProgressComesEvery250ItemsWithTheLargerShareOfItemsOrTime) {
    FileTree tree;
    // With 760 items, reports come at items 250, 500 and 750; the last ten bring none.
    for (int i = 0; i < 760; ++i)
        tree.written("f" + std::to_string(i), "");
    Recorder calls;
    // One second per item against a limit of 1000 s: time is the larger share.
    DeepSearchEngine(FileSystemCalls::system(), 1, tickingClock())
        .search({tree.rootPath()}, QStringLiteral("no-such-name"), limits(1200, 900000, 1000), calls.progressCall());
    ASSERT_EQ(calls.progress.size(), 3u);
    // Each value is the share of time used, times 0.98: at item 250 the clock reads 250 of 1000 s,
    // and 0.25 × 0.98 = 0.245. The share of items, 250 of 900000, is far smaller.
    const double expected[] = {0.245, 0.49, 0.735};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(calls.progress[i].first, expected[i], 1e-9) << i;
        EXPECT_TRUE(calls.progress[i].second.startsWith(tree.rootPath() + QLatin1Char('/')));
    }
    // Items are the larger share when the clock stands still; the last item of the limit reports 0.98.
    Recorder items;
    // Fills the same tree up to 5000 items, the floor that the limit of 100 is raised to, which
    // gives 5000 / 250 = 20 reports.
    for (int i = 760; i < 5000; ++i)
        tree.written("f" + std::to_string(i), "");
    // A clock that always reads 0 keeps the share of time at zero, so only the items move the
    // progress.
    DeepSearchEngine(FileSystemCalls::system(), 1, [] {
        return 0.0;
    }).search({tree.rootPath()}, QStringLiteral("no-such-name"), limits(1200, 100), items.progressCall());
    ASSERT_EQ(items.progress.size(), 20u);
    EXPECT_NEAR(items.progress.front().first, 250.0 / 5000 * 0.98, 1e-12);
    EXPECT_DOUBLE_EQ(items.progress.back().first, 0.98);
}

TEST(DeepSearchEngine, FindingsAreCappedWhileMatchesAreCounted) {
    FileTree tree;
    // A hundred more than the cap: the result and the callback both stop at 1200, while the count
    // goes on to 1300. The empty progress function shows that a caller may leave that callback
    // out.
    for (int i = 0; i < 1300; ++i)
        tree.written("cap-" + std::to_string(i), "");
    Recorder calls;
    const MalwareScanResult result =
        DeepSearchEngine().search({tree.rootPath()}, QStringLiteral("cap-"), limits(1200), {}, calls.findingCall());
    EXPECT_EQ(result.findings.size(), 1200);
    EXPECT_EQ(calls.findings.size(), 1200);
    EXPECT_EQ(result.totalMatchesCount, 1300);
}

TEST(DeepSearchEngine, RootsAreWalkedInTurnRepeatedMatchesCountedOnceKept) {
    FileTree tree;
    tree.written("match-me", "");
    const QString root = tree.rootPath();
    // The second root is the first one with a slash added, so its item and its match are counted
    // again but the finding is listed once. The absent root adds nothing and does not make the
    // result partial.
    const MalwareScanResult twice = DeepSearchEngine().search(
        {root, root + QStringLiteral("/"), root + QStringLiteral("/absent")}, QStringLiteral("match"), limits());
    EXPECT_EQ(twice.findings.size(), 1);
    EXPECT_EQ(twice.totalMatchesCount, 2);
    EXPECT_EQ(twice.scannedFilesCount, 2);
    EXPECT_FALSE(twice.isPartial);

    const MalwareScanResult none = DeepSearchEngine().search({}, QStringLiteral("match"), limits());
    EXPECT_EQ(none.scannedFilesCount, 0);
    EXPECT_FALSE(none.isPartial);
}

TEST(DeepSearchEngine, AStopRequestEndsTheWalkWithTheFindingsSoFar) {
    FileTree tree;
    for (int i = 0; i < 2000; ++i)
        tree.written("stop-" + std::to_string(i), "");
    std::stop_source stop;
    Recorder calls;
    // Asks for the stop from inside the search, at the first progress report, so the walk is
    // surely under way by then.
    const auto stopAtFirstReport = [&](double, const QString&) { stop.request_stop(); };
    const MalwareScanResult result = DeepSearchEngine(FileSystemCalls::system(), 1)
                                         .search({tree.rootPath()}, QStringLiteral("stop-"), limits(),
                                                 stopAtFirstReport, calls.findingCall(), stop.get_token());
    EXPECT_TRUE(result.isPartial);
    EXPECT_FALSE(result.stoppedByTimeout);
    // The first report comes with item 250. The bound of 249 leaves open whether that item's own
    // match is recorded before or after the report.
    EXPECT_GE(result.findings.size(), 249);
    EXPECT_LT(result.scannedFilesCount, 2000);
    EXPECT_EQ(result.findings.size(), calls.findings.size());
}

TEST(DeepSearchEngine, TheRecordsEntryPointTakesAbsentRootsAndQueries) {
    SystemLayout layout;
    layout.home = QStringLiteral("/home/ada");
    // Three of the seven roots are built from the layout's home; the other four are fixed. The
    // comparison also checks their order.
    EXPECT_EQ(DeepSearchEngine::builtInRoots(layout),
              (QStringList{QStringLiteral("/Applications"), QStringLiteral("/Library/LaunchAgents"),
                           QStringLiteral("/Library/LaunchDaemons"), QStringLiteral("/home/ada/Library/LaunchAgents"),
                           QStringLiteral("/home/ada/Library/Application Support"),
                           QStringLiteral("/home/ada/Downloads"), QStringLiteral("/tmp")}));

    FileTree tree;
    tree.written("a", "");
    TestPlatform test;
    const ContentView record(test.platform());
    // A query of nullopt acts like an empty one: the item is counted and nothing matches.
    const MalwareScanResult result =
        record.runDeepSearch(QStringList{tree.rootPath()}, std::nullopt, 1200, 100, {}, {}, 1);
    EXPECT_EQ(result.scannedFilesCount, 1);
    EXPECT_EQ(result.totalMatchesCount, 0);
    EXPECT_FALSE(result.isPartial);
}
