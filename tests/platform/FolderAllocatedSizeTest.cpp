/*
 * Checks the allocated size measured for a folder against the sum of what the test's own files
 * occupy on disk. MeasuredTree builds a tree mixing files that count with entries that must not,
 * and keeps the expected sum beside it. Some tests go through ContentView::folderAllocatedSize,
 * others call FolderAllocatedSize::measure directly to pass options or a WalkCalls whose hooks
 * fake a failed open or another owner.
 */
#include "platform/WalkCalls.h"
#include "support/FileTree.h"

#include "app/ContentView.h"
#include "platform/FolderAllocatedSize.h"

#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

namespace {

// Visible regular files of several sizes and depths, plus everything that must add nothing: hidden files and
// folders, links to a file and to a large outside folder, a second name of a file, a pipe.
struct MeasuredTree {
    FileTree tree = FileTree::inHome();
    quint64 expected = 0;

    MeasuredTree() {
        tree.folder("outside");
        tree.file("outside/large", 200000);
        tree.folder("zone");
        for (const char* name : {"zone/a", "zone/sub/b", "zone/sub/deeper/c", "zone/App.app/Contents/MacOS/bin",
                                 "zone/line\nfeed", "zone/bad\xff\xfe name"}) {
            std::string path(name);
            // Creates each parent folder, outermost first. The search starts at 5, just past
            // "zone/": for "zone/sub/deeper/c" it makes "zone/sub", then "zone/sub/deeper"; for
            // "zone/a" it makes none.
            for (size_t slash = path.find('/', 5); slash != std::string::npos; slash = path.find('/', slash + 1))
                tree.folder(path.substr(0, slash));
            // The size follows the length of the path, so it differs for each file: "zone/a" has 6
            // bytes and gets 9000, "zone/sub/b" has 10 and gets 13000. A wrong sum thus hints at
            // which file was missed.
            tree.file(path, 3000 + path.size() * 1000);
            expected += FileTree::allocated(tree.at(path));
        }
        tree.hardlink("zone/a", "zone/sub/second-name-of-a");
        tree.file("zone/.hidden", 9000);
        tree.folder("zone/.hidden-folder");
        tree.file("zone/.hidden-folder/inside", 9000);
        tree.symlink(tree.at("outside"), "zone/link-to-outside");
        tree.symlink(tree.at("outside/large"), "zone/link-to-file");
        tree.fifo("zone/pipe");
    }
};

TEST(FolderAllocatedSize, CountsVisibleRegularFilesOnceAndNothingElse) {
    MeasuredTree fixture;
    // Were nothing allocated, a measurement that always gave 0 would pass the comparison below.
    EXPECT_GT(fixture.expected, 0u);
    EXPECT_EQ(ContentView::folderAllocatedSize(fixture.tree.path("zone")), fixture.expected);
}

TEST(FolderAllocatedSize, PathsThatAreNotFoldersMeasureNothing) {
    FileTree tree = FileTree::inHome();
    tree.file("plain", 5000);
    tree.folder("only-hidden");
    tree.file("only-hidden/.a", 5000);
    tree.folder("only-hidden/.b");
    tree.file("only-hidden/.b/c", 5000);
    for (const char* relative : {"missing", "plain", "only-hidden"})
        EXPECT_EQ(ContentView::folderAllocatedSize(tree.path(relative)), 0u) << relative;
    EXPECT_EQ(ContentView::folderAllocatedSize(QString()), 0u);
}

TEST(FolderAllocatedSize, FollowsALinkGivenAsThePathOnlyWhenAsked) {
    MeasuredTree fixture;
    fixture.tree.symlink(fixture.tree.at("zone"), "link-to-zone");
    EXPECT_EQ(ContentView::folderAllocatedSize(fixture.tree.path("link-to-zone")), fixture.expected);
    FolderSizeOptions options;
    options.followRootLink = false;
    EXPECT_EQ(FolderAllocatedSize::measure(fixture.tree.at("link-to-zone"), options), 0u);
}

TEST(FolderAllocatedSize, SkipsAnUnreadableFolderAndKeepsTheRest) {
    MeasuredTree fixture;
    WalkCalls calls;
    // The hook returns an errno for the open to fail with, or 0 to let it go ahead. A fake failure
    // works for root too, whom folder permissions would not stop.
    calls.failOpen = [](const char* name) { return std::strcmp(name, "deeper") == 0 ? EACCES : 0; };
    const quint64 lost = FileTree::allocated(fixture.tree.at("zone/sub/deeper/c"));
    EXPECT_EQ(FolderAllocatedSize::measure(fixture.tree.at("zone"), {}, calls), fixture.expected - lost);
}

TEST(FolderAllocatedSize, InASharedFolderCountsOnlyTheUsersOwnTopLevelEntries) {
    FileTree tree = FileTree::inHome();
    tree.folder("shared", 01777);
    tree.file("shared/mine", 8000);
    tree.folder("shared/their-folder");
    tree.file("shared/their-folder/inside", 8000);
    tree.file("shared/theirs", 8000);
    WalkCalls calls; // CI runs as root: another user's entries come from a fake owner
    // Only the two top-level names get another owner. "inside" keeps the user's own, so it must be
    // left out because the folder above it is, not for its own status.
    calls.changeStatus = [](const char* name, EntryStatus& status) {
        if (std::strcmp(name, "theirs") == 0 || std::strcmp(name, "their-folder") == 0)
            status.owner = ::geteuid() + 4242;
    };
    FolderSizeOptions options;
    options.ownTopLevelEntriesOnly = true;
    options.owner = ::geteuid();
    EXPECT_EQ(FolderAllocatedSize::measure(tree.at("shared"), options, calls),
              FileTree::allocated(tree.at("shared/mine")));
}

} // namespace
