/*
 * Checks that a capped search lists the first matches of a depth-first walk in name order,
 * whatever the number of threads. DeepSearchOrder::pathBefore and FirstMatches are tested alone
 * first, on short lists of paths. The engine is then compared with walkInOrder, a plain recursive
 * walk of the same tree that serves as the expected answer. The tree from fillOrderTree has names
 * for which simpler orders would give another list.
 */
#include "disk/DeepSearchOrder.h"
#include "disk/DeepSearchEngine.h"
#include "platform/FileSystemCalls.h"
#include "platform/StoragePaths.h"
#include "support/FileTree.h"
#include "support/TestFiles.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Lowers ASCII letters only, which is enough here because the queries are ASCII; the bytes of
// other characters stay as they are.
std::string asciiLowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return text;
}

// The walk the findings must follow, made the plain way: one thread, depth first, each folder's names sorted.
void walkInOrder(const std::string& folder, const std::string& query, QStringList& matches) {
    for (const std::string& name : namesIn(folder)) { // a set: in byte order
        const std::string path = folder + "/" + name;
        // The whole path is compared, so everything below a matching folder matches too. The query
        // must already be in lower case. A folder is added before its contents are visited.
        if (asciiLowered(path).find(query) != std::string::npos)
            matches.append(StoragePaths::fromNative(QByteArray::fromStdString(path)));
        struct stat status {};
        // lstat does not follow links, so a link to a folder is not entered.
        if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            walkInOrder(path, query, matches);
    }
}

QStringList listedPaths(const QList<MalwareFinding>& findings) {
    QStringList paths;
    for (const MalwareFinding& finding : findings)
        paths.append(finding.path);
    return paths;
}

// Names whose bytes sort around "/" (space, "!", "-", ".") and past ASCII, in folders of several sizes, so that
// plain path order, listing order and the walk's order all differ; 2 900 matches in all.
void fillOrderTree(const FileTree& tree) {
    const std::vector<std::string> tops = {"hit", "hit dir", "hit!", "hit-a", "hit.b", "hitz", "m\xc3\xa9", "zz"};
    for (const std::string& top : tops) {
        tree.folder(top);
        for (int sub = 0; sub < 6; ++sub) {
            // sub * 7 % 5 gives 0, 2, 4, 1, 3, 0, so the folders are not created in name order:
            // x00, Hit21, x42, Hit1-3, x3-4, Hit0-5.
            const std::string folder = top + "/" + (sub % 2 ? "Hit" : "x") + std::to_string(sub * 7 % 5) +
                                       (sub > 2 ? "-" : "") + std::to_string(sub);
            tree.folder(folder);
            // 37 and 61 have no common factor, so the 60 numbers are all different but out of
            // order. Every third file is a "miss", which matches only through a folder above it.
            for (int i = 0; i < 60; ++i)
                tree.written(folder + "/" + (i % 3 ? "hit" : "miss") + std::to_string(i * 37 % 61), "");
        }
        for (int i = 0; i < 40; ++i)
            tree.written(top + "/f" + std::to_string(i) + (i % 2 ? "-hit" : ".hit"), "");
    }
}

} // namespace

TEST(DeepSearchOrder, PathsCompareComponentByComponent) {
    // "-" sorts before "/" as a byte, so plain comparison would put /r/a-b before /r/a/z; by
    // components, a comes before a-b. Equal paths give false, as a sort needs. The é starts with
    // byte c3 and must come after z, so bytes count as unsigned.
    const struct {
        const char* a;
        const char* b;
        bool before;
    } cases[] = {
        {"/r/a", "/r/a/z", true},      {"/r/a/z", "/r/a-b", true},    {"/r/a-b", "/r/a/z", false},
        {"/r/a/z", "/r/a b", true},    {"/r/a/z", "/r/a.b", true},    {"/r/a", "/r/a", false},
        {"/r/B", "/r/a", true},        {"/r/z", "/r/\xc3\xa9", true}, {"/r/\xc3\xa9", "/r/z", false},
        {"/r/a/b/c", "/r/a/b!", true}, {"/r", "/r/a", true},          {"/r/ab", "/r/a/zzz", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeepSearchOrder::pathBefore(c.a, c.b), c.before) << c.a << " / " << c.b;
}

TEST(DeepSearchOrder, KeepsTheFirstMatchesWhateverOrderTheyComeIn) {
    const std::vector<std::string> paths = {"/r/c", "/r/a/z", "/r/b", "/r/a", "/r/a-b", "/r/d", "/r/a/y"};
    // The first four paths fill it. Then /r/a-b pushes out /r/c, /r/d is refused, and /r/a/y
    // pushes out /r/b.
    FirstMatches first(4);
    for (const std::string& path : paths) {
        if (first.wouldKeep(path))
            first.keep({path, {}});
    }
    EXPECT_FALSE(first.wouldKeep("/r/b"));
    // Whatever lies below /r/a-b comes after it, and it is already the last one kept. Below /r/a
    // there may still be earlier paths.
    EXPECT_FALSE(first.mayKeepBelow("/r/a-b"));
    EXPECT_TRUE(first.mayKeepBelow("/r/a"));
    std::vector<std::string> kept;
    // Asking for ten of four gives the four, now in walk order.
    for (const FirstMatches::Match& match : FirstMatches::firstOf(first.take(), 10))
        kept.push_back(match.path);
    EXPECT_EQ(kept, (std::vector<std::string>{"/r/a", "/r/a/y", "/r/a/z", "/r/a-b"}));
    EXPECT_TRUE(first.take().empty());
}

// The same search of the same tree lists the same findings, the first of a depth-first walk in name order, however
// many threads walk it and whatever order they meet the matches in.
TEST(DeepSearchEngine, FindingsAreTheFirstOfTheWalkInNameOrderEveryTime) {
    FileTree tree;
    fillOrderTree(tree);
    QStringList walk;
    // The plain walk needs the query in lower case, while the engine is given "HIT" and lowers it
    // itself.
    walkInOrder(tree.root(), "hit", walk);
    // The walk must be well above the cap of 1200, or that cap would cut nothing.
    ASSERT_GT(walk.size(), 2800);

    for (const qint64 cap : {qint64(1200), qint64(100000)}) {
        for (const int workers : {1, 3, 8}) {
            // The timing of the threads differs from run to run, so one good run would not show
            // that the order is stable.
            for (int run = 0; run < 3; ++run) {
                SCOPED_TRACE(testing::Message() << "cap " << cap << ", " << workers << " threads, run " << run);
                const MalwareScanResult result =
                    DeepSearchEngine(FileSystemCalls::system(), workers)
                        .search({tree.rootPath()}, QStringLiteral("HIT"), {cap, 900000, 480});
                EXPECT_FALSE(result.isPartial);
                EXPECT_EQ(result.totalMatchesCount, walk.size());
                // The smaller cap must give the beginning of the full walk. With the larger one,
                // mid returns the whole list.
                ASSERT_EQ(listedPaths(result.findings), walk.mid(0, cap));
            }
        }
    }
}

TEST(DeepSearchEngine, RootsComeInTurnAndTheCapSpansThem) {
    FileTree tree;
    fillOrderTree(tree);
    // zz comes before hit here although it sorts after it, so the order of the roots has to win
    // over the order of names.
    const QStringList roots = {tree.path("zz"), tree.path("hit"), tree.path("zz")};
    QStringList inZz;
    walkInOrder(tree.at("zz"), "hit", inZz);
    QStringList inHit;
    walkInOrder(tree.at("hit"), "hit", inHit);
    ASSERT_LT(inZz.size(), 600);
    // The second walk of zz finds its matches again: counted, never listed twice.
    const MalwareScanResult result =
        DeepSearchEngine(FileSystemCalls::system(), 4).search(roots, QStringLiteral("hit"), {600, 900000, 480});
    // zz holds 343 matches and hit 406, so the list is all of zz and then the first 257 of hit.
    // The count is 2 × 343 + 406 = 1092.
    EXPECT_EQ(listedPaths(result.findings), (inZz + inHit).mid(0, 600));
    EXPECT_EQ(result.totalMatchesCount, 2 * inZz.size() + inHit.size());
}

// A walk cut short by the item limit lists what it found in the same order.
TEST(DeepSearchEngine, AStoppedWalkListsWhatItFoundInTheWalksOrder) {
    FileTree tree;
    fillOrderTree(tree);
    tree.folder("more");
    // Brings the tree to 5757 items, past the 5000 that the limit of 100 is raised to, so the walk
    // is cut.
    for (int i = 0; i < 2500; ++i)
        tree.written("more/hit" + std::to_string(i), "");
    for (const int workers : {1, 8}) {
        const MalwareScanResult result = DeepSearchEngine(FileSystemCalls::system(), workers)
                                             .search({tree.rootPath()}, QStringLiteral("hit"), {100000, 100, 480});
        ASSERT_TRUE(result.isPartial);
        const QStringList found = listedPaths(result.findings);
        // Which items were met before the cut can depend on the threads, so the test checks the
        // order and the count, not the paths. The cap of 100000 is out of reach, so every match
        // counted is also listed.
        EXPECT_EQ(found.size(), result.totalMatchesCount);
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](const QString& a, const QString& b) {
            return DeepSearchOrder::pathBefore(StoragePaths::toNative(a).toStdString(),
                                               StoragePaths::toNative(b).toStdString());
        })) << workers;
    }
}
