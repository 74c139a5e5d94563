/*
 * Exercises TreeRemover on throwaway trees and compares its report with what is left on disk. Each
 * test builds a RemovalTree, which points HOME at a folder inside the tree and keeps an outside
 * area that must survive. Where a test needs a failure, a foreign owner, another mount or a swap
 * at an exact moment, it sets hooks on a WalkCalls object and hands that to the remover. The same
 * object counts open descriptors, so tests can check the peak and that none is left open.
 */
#include "platform/WalkCalls.h"
#include "support/FileTree.h"

#include "platform/TreeRemover.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link counts as present even when its target is gone.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// st_blocks counts units of 512 bytes, so a file with 24 blocks occupies 12288 bytes, whatever its
// length says. It has to be asked before the removal.
quint64 allocated(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return quint64(info.st_blocks) * 512;
}

// As a set this loses order and repeats; a test that cares how many failures there were checks the
// size of the report's own list.
std::set<std::string> failedPaths(const RemovalReport& report) {
    std::set<std::string> paths;
    for (const RemovalFailure& failure : report.failures)
        paths.insert(failure.path);
    return paths;
}

// The tree's own folder stands in for the home folder, so no test comes near the real one. The test's own $HOME
// comes back before the tree goes, which would otherwise be a folder above home.
struct RemovalTree {
    // Declared first, since home and outside are computed from it.
    FileTree tree;
    std::string home = tree.at("home");
    std::string outside = tree.at("outside");
    // Read by the member initialiser, before the constructor body replaces HOME.
    QByteArray previousHome = qgetenv("HOME");

    RemovalTree() {
        tree.folder("home");
        qputenv("HOME", QByteArray::fromStdString(home));
        tree.folder("outside");
        tree.written("outside/precious", std::string(5000, 'p'));
        tree.folder("outside/folder");
        tree.written("outside/folder/kept", "k");
    }
    ~RemovalTree() { qputenv("HOME", previousHome); }
};

} // namespace

TEST(TreeRemover, EmptiesAFolderCountingOnlyTheBlocksItReallyFreed) {
    RemovalTree fixture;
    FileTree& tree = fixture.tree;
    tree.folder("home/zone");
    tree.folder("home/zone/sub");
    tree.folder("home/zone/sub/deeper");
    tree.written("home/zone/top", std::string(9000, 'a'));
    tree.written("home/zone/sub/deeper/leaf", std::string(20000, 'b'));
    tree.written("home/zone/line\nfeed", std::string(3000, 'c'));
    tree.written("home/zone/bad\xff", std::string(3000, 'd'));
    tree.written("home/zone/pair-a", std::string(7000, 'e'));
    tree.hardlink("home/zone/pair-a", "home/zone/sub/pair-b");          // both names go: freed once
    tree.hardlink("outside/precious", "home/zone/shared-with-outside"); // a name stays outside: frees nothing
    tree.symlink(fixture.outside, "home/zone/link-to-folder");
    tree.symlink(fixture.outside + "/precious", "home/zone/link-to-file");
    tree.fifo("home/zone/pipe");
    const quint64 top = allocated(tree.at("home/zone/top"));
    // Adds up the five files whose last name goes away. Folders, links and the pipe are left out,
    // so the remover must not count a folder's own blocks either.
    const quint64 expected = allocated(tree.at("home/zone/top")) + allocated(tree.at("home/zone/sub/deeper/leaf")) +
                             allocated(tree.at("home/zone/line\nfeed")) + allocated(tree.at("home/zone/bad\xff")) +
                             allocated(tree.at("home/zone/pair-a"));

    std::vector<RemovedItem> items;
    const RemovalReport report =
        TreeRemover().removeContents(tree.at("home/zone"), {}, [&](const RemovedItem& item) { items.push_back(item); });
    EXPECT_TRUE(report.rootAccepted);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_FALSE(report.stopped);
    EXPECT_EQ(report.freedBytes, expected);
    // Two folders, five files, the names pair-b and shared-with-outside, two links and the pipe: 2
    // + 5 + 2 + 2 + 1 = 12. The zone itself is not counted, as only its contents go.
    EXPECT_EQ(report.removedEntries, 12);
    EXPECT_TRUE(exists(tree.at("home/zone")));
    EXPECT_TRUE(namesIn(tree.at("home/zone")).empty());
    EXPECT_EQ(namesIn(fixture.outside), (std::set<std::string>{"precious", "folder"}));
    EXPECT_TRUE(exists(fixture.outside + "/folder/kept"));
    std::set<std::string> itemPaths;
    quint64 itemBytes = 0;
    for (const RemovedItem& item : items) {
        EXPECT_TRUE(item.removed) << item.path;
        itemPaths.insert(item.path);
        itemBytes += item.freedBytes;
        if (item.path == tree.at("home/zone/top")) {
            EXPECT_EQ(item.freedBytes, top);
        }
    }
    // The callback gets one item for each direct child of the zone, so sub stands for all below
    // it: 9 items for 12 entries.
    EXPECT_EQ(itemPaths.size(), 9u);
    EXPECT_TRUE(itemPaths.count(tree.at("home/zone/line\nfeed")));
    // The bytes of the pair may be credited to pair-a or to sub, depending on the order of
    // removal, so apart from top only the sum is compared.
    EXPECT_EQ(itemBytes, expected);

    const RemovalReport whole = TreeRemover().removeFolder(tree.at("home/zone"));
    EXPECT_TRUE(whole.failures.empty());
    EXPECT_EQ(whole.removedEntries, 1);
    EXPECT_FALSE(exists(tree.at("home/zone")));
}

TEST(TreeRemover, RefusesRootsThatAreNotARealFolderBelowHome) {
    RemovalTree fixture;
    FileTree& tree = fixture.tree;
    tree.folder("home/zone");
    tree.written("home/zone/file", "x");
    tree.symlink(fixture.outside, "home/link-to-outside");
    tree.written("home/plain", "x");
    struct Case {
        std::string root;
        int error;
    };
    // A link as root gives ELOOP even with a trailing slash, which would normally make the kernel
    // follow it. The home folder and its parent give EPERM, also when reached through dots in the
    // middle of the path. A root that ends in .., is relative or empty, or is / itself gives
    // EINVAL.
    const Case cases[] = {
        {tree.at("home/link-to-outside"), ELOOP},
        {tree.at("home/link-to-outside/"), ELOOP},
        {tree.at("home/plain"), ENOTDIR},
        {tree.at("home/missing"), ENOENT},
        {fixture.home, EPERM},
        {fixture.home + "/", EPERM},
        {tree.at("home/zone/.."), EINVAL},
        {tree.at("home/zone/../../home"), EPERM},
        {tree.root(), EPERM},
        {"/", EINVAL},
        {"relative/zone", EINVAL},
        {"", EINVAL},
    };
    for (const Case& c : cases) {
        const RemovalReport report = TreeRemover().removeFolder(c.root);
        EXPECT_FALSE(report.rootAccepted) << c.root;
        EXPECT_EQ(report.rootError, c.error) << c.root;
    }
    EXPECT_EQ(namesIn(fixture.outside), (std::set<std::string>{"precious", "folder"}));
    EXPECT_TRUE(exists(tree.at("home/zone/file")));

    WalkCalls calls;
    // Makes the zone look owned by another user, which a test without root rights cannot arrange
    // on disk.
    calls.changeStatus = [](const char* name, EntryStatus& status) {
        if (std::strcmp(name, "zone") == 0)
            status.owner = ::geteuid() + 1;
    };
    const RemovalReport foreign = TreeRemover(calls).removeContents(tree.at("home/zone"));
    EXPECT_FALSE(foreign.rootAccepted);
    EXPECT_EQ(foreign.rootError, EPERM);
    EXPECT_TRUE(exists(tree.at("home/zone/file")));
}

TEST(TreeRemover, NeverFollowsAFolderSwappedAfterItWasLooked) {
    struct Case {
        const char* what;
        // Plain function pointers suffice, as the lambdas capture nothing; the tree is passed in
        // because each case builds a new one.
        void (*swap)(const FileTree&, const std::string& outside);
    };
    const Case cases[] = {
        {"for a link to a folder outside",
         [](const FileTree& tree, const std::string& outside) {
             ::rename(tree.at("home/zone/sub").c_str(), tree.at("moved").c_str());
             tree.symlink(outside + "/folder", "home/zone/sub");
         }},
        {"for a folder from outside",
         [](const FileTree& tree, const std::string& outside) {
             ::rename(tree.at("home/zone/sub").c_str(), tree.at("moved").c_str());
             ::rename((outside + "/folder").c_str(), tree.at("home/zone/sub").c_str());
         }},
    };
    for (const Case& c : cases) {
        RemovalTree fixture;
        FileTree& tree = fixture.tree;
        tree.folder("home/zone");
        tree.folder("home/zone/sub");
        tree.written("home/zone/sub/mine", "m");
        tree.written("home/zone/other", "o");
        WalkCalls calls;
        bool swapped = false;
        // Swaps at the first open of sub, between the look at the folder and its opening. The flag
        // keeps a later open of the same name from swapping again.
        calls.beforeOpen = [&](const char* name) {
            if (std::strcmp(name, "sub") == 0 && !swapped) {
                swapped = true;
                c.swap(tree, fixture.outside);
            }
        };
        const RemovalReport report = TreeRemover(calls).removeContents(tree.at("home/zone"));
        EXPECT_TRUE(swapped) << c.what;
        EXPECT_EQ(failedPaths(report), std::set<std::string>{tree.at("home/zone/sub")}) << c.what;
        EXPECT_FALSE(exists(tree.at("home/zone/other"))) << c.what;
        // In the link case kept never leaves the outside folder; in the other case it was carried
        // to home/zone/sub. Either way it must not be deleted.
        EXPECT_TRUE(exists(tree.at("home/zone/sub/kept")) || exists(fixture.outside + "/folder/kept")) << c.what;
        EXPECT_TRUE(exists(fixture.outside + "/precious")) << c.what;
    }
}

TEST(TreeRemover, LeavesAnotherMountAloneAndGoesOnAfterAFailure) {
    RemovalTree fixture;
    FileTree& tree = fixture.tree;
    tree.folder("home/zone");
    tree.folder("home/zone/mounted");
    tree.written("home/zone/mounted/theirs", "t");
    tree.folder("home/zone/mixed");
    tree.written("home/zone/mixed/stuck", std::string(8000, 's'));
    tree.written("home/zone/mixed/loose", std::string(8000, 'l'));
    tree.written("home/zone/free", std::string(8000, 'f'));
    const quint64 loose = allocated(tree.at("home/zone/mixed/loose"));
    const quint64 free = allocated(tree.at("home/zone/free"));
    WalkCalls calls;
    calls.changeStatus = [](const char* name, EntryStatus& status) {
        // Only the mount id changes, so the folder must be refused although its device number is
        // the same as the zone's.
        if (std::strcmp(name, "mounted") == 0)
            status.mountId += 1000;
    };
    // Returning an error number makes the removal of that entry fail; 0 lets it go ahead.
    calls.failRemove = [](const char* name) { return std::strcmp(name, "stuck") == 0 ? EBUSY : 0; };
    std::map<std::string, bool> outcomes;
    const RemovalReport report = TreeRemover(calls).removeContents(
        tree.at("home/zone"), {}, [&](const RemovedItem& item) { outcomes[item.path] = item.removed; });
    ASSERT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(failedPaths(report),
              (std::set<std::string>{tree.at("home/zone/mounted"), tree.at("home/zone/mixed/stuck")}));
    for (const RemovalFailure& failure : report.failures)
        EXPECT_EQ(failure.error, failure.path.ends_with("mounted") ? EXDEV : EBUSY);
    EXPECT_EQ(report.freedBytes, loose + free);
    EXPECT_TRUE(exists(tree.at("home/zone/mounted/theirs")));
    EXPECT_TRUE(exists(tree.at("home/zone/mixed/stuck")));
    EXPECT_FALSE(exists(tree.at("home/zone/mixed/loose")));
    EXPECT_FALSE(exists(tree.at("home/zone/free")));
    // mixed counts as not removed because stuck still sits in it, although loose is gone and its
    // bytes are in freedBytes.
    EXPECT_EQ(outcomes, (std::map<std::string, bool>{{tree.at("home/zone/mounted"), false},
                                                     {tree.at("home/zone/mixed"), false},
                                                     {tree.at("home/zone/free"), true}}));
}

TEST(TreeRemover, RemovesAChainDeeperThanAPathCanNameWithFewDescriptors) {
    RemovalTree fixture;
    fixture.tree.chain("home/deep", "d0000000", 500); // 4,500 bytes of path below the root
    WalkCalls calls;
    const RemovalReport report = TreeRemover(calls).removeFolder(fixture.tree.at("home/deep"));
    EXPECT_TRUE(report.failures.empty());
    // The root, 500 folders and 500 files: 1 + 500 + 500 = 1001.
    EXPECT_EQ(report.removedEntries, 1001);
    EXPECT_FALSE(exists(fixture.tree.at("home/deep")));
    // 500 levels must be handled with at most 40 descriptors open at once, and none may be left
    // over.
    EXPECT_LE(calls.mostOpen(), 40);
    EXPECT_EQ(calls.open(), 0);
}

// Each folder is opened once on the way down and at most once on the way back up, whatever the depth; reopening
// from the top at every level would grow with the square of the depth.
TEST(TreeRemover, OpensEachFolderOfADeepChainAtMostTwice) {
    for (const int depth : {100, 400}) {
        RemovalTree fixture;
        fixture.tree.chain("home/deep", "d", depth);
        WalkCalls calls;
        const RemovalReport report = TreeRemover(calls).removeFolder(fixture.tree.at("home/deep"));
        EXPECT_TRUE(report.failures.empty()) << depth;
        EXPECT_FALSE(exists(fixture.tree.at("home/deep"))) << depth;
        // Depth 400 means 401 folders with the root, so at most 2 * 401 + 8 = 810 opens; depth 100
        // allows 210.
        EXPECT_LE(calls.openCalls(), 2 * (depth + 1) + 8) << depth;
        EXPECT_LE(calls.mostOpen(), 40) << depth;
    }
}

TEST(TreeRemover, NeverFollowsAFolderSwappedForALinkWhileItsDescriptorWasGivenUp) {
    RemovalTree fixture;
    FileTree& tree = fixture.tree;
    tree.folder("home/zone");
    tree.chain("home/zone/top", "n", 40);
    WalkCalls calls;
    bool swapped = false;
    // At the bottom of the chain the top folders have given up their descriptors; coming back up, the remover
    // must reopen them and find a link where the first one was.
    calls.beforeRemove = [&](const char*) {
        if (!swapped) {
            swapped = true;
            ::rename(tree.at("home/zone/top/n").c_str(), tree.at("moved").c_str());
            tree.symlink(fixture.outside + "/folder", "home/zone/top/n");
        }
    };
    const RemovalReport report = TreeRemover(calls).removeContents(tree.at("home/zone"));
    EXPECT_TRUE(swapped);
    ASSERT_FALSE(report.failures.empty());
    // Linux gives ELOOP for a link opened with O_NOFOLLOW, or ENOTDIR if O_DIRECTORY is set as
    // well, so either shows that the link was refused.
    for (const RemovalFailure& failure : report.failures)
        EXPECT_TRUE(failure.error == ELOOP || failure.error == ENOTDIR) << failure.path << " " << failure.error;
    EXPECT_TRUE(exists(fixture.outside + "/folder/kept"));
    // The folders it could no longer reach stay where they were moved.
    EXPECT_TRUE(exists(tree.at("moved/n")));
    EXPECT_EQ(calls.open(), 0);
}

TEST(TreeRemover, StopsBetweenTwoEntriesWhenAsked) {
    RemovalTree fixture;
    fixture.tree.folder("home/zone");
    for (int i = 0; i < 20; ++i)
        fixture.tree.written("home/zone/f" + std::to_string(i), "x");
    std::stop_source stop;
    WalkCalls calls;
    int removals = 0;
    calls.beforeRemove = [&](const char*) {
        // The request comes just before the fifth removal, which still completes; the stop takes
        // effect before the sixth, leaving 20 - 5 = 15 files and the folder itself.
        if (++removals == 5)
            stop.request_stop();
    };
    const RemovalReport report = TreeRemover(calls).removeFolder(fixture.tree.at("home/zone"), stop.get_token());
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.removedEntries, 5);
    EXPECT_EQ(namesIn(fixture.tree.at("home/zone")).size(), 15u);
}
