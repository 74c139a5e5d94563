/*
 * Runs TreeWalker over small and very deep temporary trees and checks which entries it hands to
 * its visitor, which folders it refuses to enter and how many descriptors it keeps open. The
 * Collector records what the walk reports: each worker writes to a list of its own, and the lists
 * are merged when the test reads them after the walk. Through its onEntry hook a test can also
 * steer the walk, by stopping it, leaving a folder out or tagging one. WalkCalls sits below the
 * walker, fakes errors, other mounts and swaps, and counts calls.
 */
#include "platform/WalkCalls.h"
#include "support/FileTree.h"

#include "platform/TreeWalker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Every entry the walk hands over, as "path" -> DT_* type, plus the folders it could not read.
class Collector : public WalkVisitor {
public:
    // Called after the entry has been recorded, on the worker that visits it. It may change the
    // entry to steer the walk; with several workers the hook has to lock its own data.
    std::function<void(const WalkFolder&, WalkEntry&)> onEntry;

    // Gives each worker its own list up front, so visit can append without a lock. It does not
    // clear unreadableFolders, so use a fresh Collector for each walk.
    void begin(int workers) override { m_seen.assign(size_t(workers), {}); }
    void visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) override {
        for (WalkEntry& entry : entries) {
            std::string path(folder.path);
            path += '/';
            path += entry.name;
            m_seen[size_t(worker)].emplace_back(path, entry.type);
            if (onEntry)
                onEntry(folder, entry);
        }
    }
    void unreadable(int, const WalkFolder& folder, int error) override {
        // Workers share this one list, so here a lock is needed.
        const std::lock_guard guard(m_lock);
        unreadableFolders.emplace_back(folder.path, error);
    }

    // Merges the workers' lists. A path that was met twice, even by two different workers, fails
    // the test here, so a test that reads entries or paths checks for repeats too. Call it only
    // after the walk has returned, as it takes no lock.
    std::map<std::string, unsigned char> entries() const {
        std::map<std::string, unsigned char> all;
        for (const auto& perWorker : m_seen) {
            for (const auto& [path, type] : perWorker)
                EXPECT_TRUE(all.emplace(path, type).second) << "met twice: " << path;
        }
        return all;
    }
    std::set<std::string> paths() const {
        std::set<std::string> all;
        for (const auto& [path, type] : entries())
            all.insert(path);
        return all;
    }

    std::vector<std::pair<std::string, int>> unreadableFolders;

private:
    std::vector<std::vector<std::pair<std::string, unsigned char>>> m_seen;
    std::mutex m_lock;
};

std::set<std::string> under(const FileTree& tree, std::initializer_list<std::string> relatives) {
    std::set<std::string> paths;
    for (const std::string& relative : relatives)
        paths.insert(tree.at(relative));
    return paths;
}

} // namespace

TEST(TreeWalker, ListsEveryEntryOnceAndEntersNoLink) {
    FileTree tree;
    tree.folder("a");
    tree.folder("a/b");
    tree.sparse("a/b/deep", 10);
    tree.sparse("a/plain", 1);
    tree.hardlink("a/plain", "a/plain-again");
    tree.sparse("line\nfeed", 2);
    tree.sparse("bad\xff", 3);
    tree.symlink("a", "folder-link");
    // This link and a/absolute-loop both lead back to the root, so a walk that followed links
    // would meet paths beyond the expected set.
    tree.symlink("..", "a/up");
    tree.symlink(tree.root(), "a/absolute-loop");
    tree.symlink("missing", "dangling");
    tree.fifo("pipe");
    const std::set<std::string> expected =
        under(tree, {"a", "a/b", "a/b/deep", "a/plain", "a/plain-again", "line\nfeed", "bad\xff", "folder-link", "a/up",
                     "a/absolute-loop", "dangling", "pipe"});

    for (const int workers : {1, 4}) {
        Collector collector;
        WalkOptions options;
        options.workers = workers;
        const WalkSummary summary = TreeWalker().walk(tree.root(), collector, options);
        EXPECT_TRUE(summary.rootFound);
        EXPECT_EQ(summary.unreadableFolders, 0);
        EXPECT_FALSE(summary.stopped);
        EXPECT_EQ(collector.paths(), expected) << workers;
        const auto entries = collector.entries();
        EXPECT_EQ(entries.at(tree.at("folder-link")), DT_LNK);
        EXPECT_EQ(entries.at(tree.at("a/b")), DT_DIR);
        EXPECT_EQ(entries.at(tree.at("pipe")), DT_FIFO);
        EXPECT_EQ(entries.at(tree.at("bad\xff")), DT_REG);
    }
}

TEST(TreeWalker, CountsAFolderItCannotOpenAndGoesOnWithItsSiblings) {
    FileTree tree;
    for (const char* folder : {"before", "locked", "after"})
        tree.folder(folder);
    tree.sparse("before/one", 1);
    tree.sparse("locked/hidden", 1);
    tree.sparse("after/two", 1);
    WalkCalls calls;
    // Fails the open through the hook instead of file permissions, which would not stop a test run
    // as root.
    calls.failOpen = [](const char* name) { return std::strcmp(name, "locked") == 0 ? EACCES : 0; };
    Collector collector;

    const WalkSummary summary = TreeWalker(calls).walk(tree.root(), collector);
    EXPECT_EQ(summary.unreadableFolders, 1);
    // locked is still listed as an entry of its parent; only what lies in it is missing.
    EXPECT_EQ(collector.paths(), under(tree, {"before", "locked", "after", "before/one", "after/two"}));
    ASSERT_EQ(collector.unreadableFolders.size(), 1u);
    EXPECT_EQ(collector.unreadableFolders[0].first, tree.at("locked"));
    EXPECT_EQ(collector.unreadableFolders[0].second, EACCES);
}

TEST(TreeWalker, NeverEntersAFolderOnAnotherDeviceOrMount) {
    struct Case {
        const char* what;
        std::function<void(EntryStatus&)> change;
    };
    // A bind mount has the same device number as its source, so the device alone cannot tell them
    // apart; the mount id can.
    const Case cases[] = {
        {"another device", [](EntryStatus& status) { status.device += 1; }},
        {"a bind mount of the same device", [](EntryStatus& status) { status.mountId += 1000; }},
    };
    for (const Case& c : cases) {
        FileTree tree;
        tree.folder("home");
        tree.folder("mounted");
        tree.folder("mounted/inner");
        tree.sparse("mounted/inner/file", 1);
        tree.sparse("home/file", 1);
        WalkCalls calls;
        calls.changeStatus = [&](const char* name, EntryStatus& status) {
            if (std::strcmp(name, "mounted") == 0)
                c.change(status);
        };
        Collector collector;
        const WalkSummary summary = TreeWalker(calls).walk(tree.root(), collector);
        // A folder left out for its mount is listed but is no error, unlike one that cannot be
        // opened.
        EXPECT_EQ(summary.unreadableFolders, 0) << c.what;
        EXPECT_EQ(collector.paths(), under(tree, {"home", "mounted", "home/file"})) << c.what;
    }
}

TEST(TreeWalker, WalksAnyDepthWithFewDescriptorsOpen) {
    FileTree tree;
    tree.chain("top", "d0000000", 1000);
    // Neither budget comes near the 1000 levels, so the walk cannot keep a descriptor for each
    // ancestor.
    for (const int budget : {0, 3}) {
        WalkCalls calls;
        Collector collector;
        WalkOptions options;
        options.workers = 4;
        options.descriptorBudget = budget;
        const WalkSummary summary = TreeWalker(calls).walk(tree.root(), collector, options);
        EXPECT_EQ(summary.unreadableFolders, 0);
        std::string deepest;
        size_t files = 0;
        for (const auto& [path, type] : collector.entries()) {
            files += type == DT_REG ? 1 : 0;
            deepest = std::max(deepest, path, [](const auto& a, const auto& b) { return a.size() < b.size(); });
        }
        EXPECT_EQ(files, 1000u) << budget;
        // Each level adds nine bytes, /d0000000, and the file at the bottom five more, its slash
        // included. That is over 9000 bytes, more than Linux accepts in one path.
        EXPECT_EQ(deepest.size(), tree.at("top").size() + 1000 * 9 + 5);
        EXPECT_LE(calls.mostOpen(), 16) << budget;
        EXPECT_EQ(calls.open(), 0) << budget;
    }
}

TEST(TreeWalker, ReopensFoldersFromTheRootWhenTheBudgetIsSpent) {
    FileTree tree;
    std::set<std::string> files;
    // Makes 3 * 3 * 2 = 18 files. The names c1, c2 and f recur under other parents, so only full
    // paths tell the files apart.
    for (const char* a : {"a1", "a2", "a3"}) {
        tree.folder(a);
        for (const char* b : {"b1", "b2", "b3"}) {
            const std::string folder = std::string(a) + "/" + b;
            tree.folder(folder);
            for (const char* c : {"c1", "c2"}) {
                tree.folder(folder + "/" + c);
                tree.sparse(folder + "/" + c + "/f", 1);
                files.insert(tree.at(folder + "/" + c + "/f"));
            }
        }
    }
    WalkCalls calls;
    Collector collector;
    WalkOptions options;
    options.workers = 3;
    options.descriptorBudget = 1;
    TreeWalker(calls).walk(tree.root(), collector, options);
    std::set<std::string> seenFiles;
    for (const auto& [path, type] : collector.entries()) {
        if (type == DT_REG)
            seenFiles.insert(path);
    }
    EXPECT_EQ(seenFiles, files);
    EXPECT_EQ(calls.open(), 0);
}

TEST(TreeWalker, AFolderSwappedAfterItsListingIsNotWalked) {
    struct Case {
        const char* what;
        void (*swap)(const FileTree&);
    };
    const Case cases[] = {
        {"for a link",
         [](const FileTree& tree) {
             ::rename(tree.at("walked/victim").c_str(), tree.at("moved").c_str());
             tree.symlink(tree.at("elsewhere"), "walked/victim");
         }},
        {"for another folder",
         [](const FileTree& tree) {
             ::rename(tree.at("walked/victim").c_str(), tree.at("moved").c_str());
             ::rename(tree.at("elsewhere").c_str(), tree.at("walked/victim").c_str());
         }},
    };
    for (const Case& c : cases) {
        FileTree tree;
        tree.folder("walked");
        tree.folder("walked/victim");
        tree.sparse("walked/victim/mine", 1);
        tree.folder("elsewhere");
        tree.sparse("elsewhere/secret", 1);
        WalkCalls calls;
        bool swapped = false;
        // Swaps at the first open of victim, when its parent has already been listed. The walker
        // must notice that what it opens is not the folder it saw.
        calls.beforeOpen = [&](const char* name) {
            if (std::strcmp(name, "victim") == 0 && !swapped) {
                swapped = true;
                c.swap(tree);
            }
        };
        Collector collector;
        WalkOptions options;
        options.workers = 1;
        const WalkSummary summary = TreeWalker(calls).walk(tree.at("walked"), collector, options);
        EXPECT_TRUE(swapped) << c.what;
        EXPECT_EQ(summary.unreadableFolders, 1) << c.what;
        // Neither mine, which moved away, nor secret from the folder put in its place may show up.
        EXPECT_EQ(collector.paths(), under(tree, {"walked/victim"})) << c.what;
    }
}

TEST(TreeWalker, NamesOnlyAsksForTheStatusOfFoldersAlone) {
    FileTree tree;
    tree.folder("sub");
    for (int i = 0; i < 20; ++i)
        tree.sparse("sub/f" + std::to_string(i), 1);
    WalkCalls calls;
    Collector collector;
    WalkOptions options;
    options.namesOnly = true;
    TreeWalker(calls).walk(tree.root(), collector, options);
    // sub and its 20 files; the type of f3 must be right although its status was never asked for.
    EXPECT_EQ(collector.paths().size(), 21u);
    EXPECT_EQ(collector.entries().at(tree.at("sub/f3")), DT_REG);
    // The root and "sub" by name and once opened; no file.
    EXPECT_EQ(calls.statusCalls(), 3);

    WalkCalls full;
    Collector fullCollector;
    TreeWalker(full).walk(tree.root(), fullCollector);
    // The same 3 calls as above and one for each of the 20 files.
    EXPECT_EQ(full.statusCalls(), 23);
}

TEST(TreeWalker, StopsWhenAsked) {
    FileTree tree;
    for (int i = 0; i < 50; ++i) {
        tree.folder("f" + std::to_string(i));
        tree.sparse("f" + std::to_string(i) + "/x", 1);
    }
    std::stop_source stop;
    Collector collector;
    int visits = 0;
    collector.onEntry = [&](const WalkFolder&, WalkEntry&) {
        // The root holds 50 of the 100 entries, so by the 60th the walk has gone below it.
        if (++visits == 60)
            stop.request_stop();
    };
    WalkOptions options;
    options.workers = 1;
    options.stop = stop.get_token();
    const WalkSummary summary = TreeWalker().walk(tree.root(), collector, options);
    EXPECT_TRUE(summary.stopped);
    // At least 60 are recorded, as recording comes before the hook; entries already in hand may
    // still follow, so the upper bound is just the full count.
    EXPECT_LT(collector.paths().size(), 100u);
    EXPECT_GE(collector.paths().size(), 60u);
}

TEST(TreeWalker, AVisitorCanLeaveFoldersOutAndTagThem) {
    FileTree tree;
    tree.folder("keep");
    tree.folder("keep/inner");
    tree.folder("skip");
    tree.sparse("keep/inner/file", 1);
    tree.sparse("skip/file", 1);
    Collector collector;
    std::mutex lock;
    std::map<std::string, quint64> tagsSeen;
    quint64 nextTag = 1;
    collector.onEntry = [&](const WalkFolder& folder, WalkEntry& entry) {
        // The default options may use several workers, so the hook guards the map and the counter.
        const std::lock_guard guard(lock);
        tagsSeen[std::string(folder.path)] = folder.tag;
        // skip itself stays in the listing; clearing enter only keeps the walk from going into it.
        // The other folders get 100 and 200 in a fixed order, since inner is seen only after keep
        // has been entered.
        if (entry.name == "skip")
            entry.enter = false;
        else if (entry.enter)
            entry.tag = nextTag++ * 100;
    };
    TreeWalker().walk(tree.root(), collector);
    EXPECT_EQ(collector.paths(), under(tree, {"keep", "keep/inner", "skip", "keep/inner/file"}));
    EXPECT_EQ(tagsSeen[tree.root()], 0u);
    EXPECT_EQ(tagsSeen[tree.at("keep")], 100u);
    EXPECT_EQ(tagsSeen[tree.at("keep/inner")], 200u);
}

// One worker with subfolders in name order lists the folders depth first in that order, however the system lists
// them; the last folder of a listing is not taken first.
TEST(TreeWalker, SubfoldersCanBeTakenInNameOrder) {
    FileTree tree;
    const std::vector<std::string> made = {"b", "a-b", "a", "a/z", "a/c", "a/c/y", "B", "a/c/x"};
    for (const std::string& folder : made) {
        tree.folder(folder);
        // Each folder needs at least one entry, or the hook below would never hear of it.
        tree.written(folder + "/file", "");
    }
    Collector collector;
    std::vector<std::string> folders;
    collector.onEntry = [&](const WalkFolder& folder, WalkEntry&) {
        // Notes a folder when it differs from the previous one, so a folder whose entries came in
        // two separate runs would be noted twice and fail the comparison.
        if (folders.empty() || folders.back() != folder.path)
            folders.emplace_back(folder.path);
    };
    WalkOptions options;
    options.workers = 1;
    options.subfoldersInNameOrder = true;
    TreeWalker().walk(tree.root(), collector, options);
    // Names are compared bytewise, so B comes before a. The order applies within one parent: all
    // of a is walked before a-b, although - sorts before / and a sort of whole paths would put a-b
    // before a/c.
    std::vector<std::string> expected = {tree.root()};
    for (const char* folder : {"B", "a", "a/c", "a/c/x", "a/c/y", "a/z", "a-b", "b"})
        expected.push_back(tree.at(folder));
    EXPECT_EQ(folders, expected);
}

TEST(TreeWalker, RootsThatAreMissingFilesLinksOrLocked) {
    FileTree tree;
    tree.folder("real");
    tree.sparse("real/file", 1);
    tree.sparse("plain", 1);
    tree.symlink("real", "link");
    struct Case {
        std::string root;
        bool followRootLink;
        bool found;
        size_t entries;
    };
    // A missing root, a file and an unfollowed link all count as not found, and not as unreadable
    // folders. With followRootLink the link leads to real, which holds one entry.
    const Case cases[] = {
        {tree.at("missing"), false, false, 0}, {tree.at("plain"), false, false, 0}, {tree.at("link"), false, false, 0},
        {tree.at("link"), true, true, 1},      {tree.at("real"), false, true, 1},
    };
    for (const Case& c : cases) {
        Collector collector;
        WalkOptions options;
        options.followRootLink = c.followRootLink;
        const WalkSummary summary = TreeWalker().walk(c.root, collector, options);
        EXPECT_EQ(summary.rootFound, c.found) << c.root;
        EXPECT_EQ(summary.unreadableFolders, 0) << c.root;
        EXPECT_EQ(collector.paths().size(), c.entries) << c.root;
    }

    WalkCalls calls;
    const std::string locked = tree.at("real");
    // The root is opened by its whole path, not by its last name, so the hook compares against
    // that.
    calls.failOpen = [&](const char* name) { return name == locked ? EACCES : 0; };
    Collector collector;
    const WalkSummary summary = TreeWalker(calls).walk(locked, collector);
    EXPECT_TRUE(summary.rootFound);
    EXPECT_EQ(summary.unreadableFolders, 1);
    EXPECT_TRUE(collector.paths().empty());
}
