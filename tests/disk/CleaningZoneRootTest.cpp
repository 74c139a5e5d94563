/*
 * Runs real folders below the home folder through CleaningZoneRoots::check and compares the
 * accepted, shared and path values it returns. The cases vary the spelling of the path, the kind
 * of entry it names, its owner, its mode bits and the value of $HOME. The owner is faked through a
 * WalkCalls hook, while the rest comes from the disk and the environment, so the test that changes
 * HOME has to put it back.
 */
#include "platform/WalkCalls.h"
#include "support/FileTree.h"

#include "disk/CleaningZoneRoot.h"
#include "platform/ProtectedFolders.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(CleaningZoneRoot, RefusesEverythingButARealFolderOfTheUsersBelowHome) {
    FileTree tree = FileTree::inHome();
    tree.folder("zone");
    tree.file("file", 10);
    tree.symlink(tree.at("zone"), "link");
    const std::string home = qEnvironmentVariable("HOME").toStdString();
    QTemporaryDir outsideTheTest; // in the machine's temporary folder, outside this test's own folder
    // An invalid QTemporaryDir has an empty path, which the table refuses anyway, so its row would
    // then prove nothing.
    ASSERT_TRUE(outsideTheTest.isValid());
    // Slashes at the end are accepted, but zone/../zone and ./zone are refused although they lead
    // to the same folder as the accepted zone.
    const struct {
        std::string path;
        bool accepted;
    } cases[] = {
        {tree.at("zone"), true},
        {tree.at("zone") + "//", true},
        {tree.at("missing"), false},
        {tree.at("file"), false},
        {tree.at("link"), false},
        {tree.at("zone/../zone"), false},
        {tree.at("./zone"), false},
        {"zones/zone", false},
        {"", false},
        {"/", false},
        {home, false},
        {home + "/..", false},
        {QDir::tempPath().toStdString(), false},
        {outsideTheTest.path().toStdString(), false},
        {ProtectedFolders::passwordHome(), false},
    };
    for (const auto& [path, accepted] : cases) {
        const CleaningZoneRoot root = CleaningZoneRoots::check(path, true);
        EXPECT_EQ(root.accepted, accepted) << path;
    }
    EXPECT_EQ(CleaningZoneRoots::check(tree.at("zone") + "//", false).path, tree.at("zone"));
}

// The home folder is the folder $HOME names, not its spelling.
TEST(CleaningZoneRoot, RefusesTheHomeFolderHoweverHomeIsSpelled) {
    FileTree tree = FileTree::inHome();
    tree.folder("other");
    tree.folder("user");
    tree.folder("user/inside");
    const QByteArray testHome = qgetenv("HOME");
    // This text differs from tree.at("user") but names the same folder, so comparing strings would
    // miss it. The checks below are EXPECT, not ASSERT, so that a failure still reaches the line
    // that restores HOME.
    qputenv("HOME", QByteArray::fromStdString(tree.at("other/../user")));
    EXPECT_FALSE(CleaningZoneRoots::check(tree.at("user"), false).accepted);
    EXPECT_TRUE(CleaningZoneRoots::check(tree.at("user/inside"), false).accepted);
    EXPECT_TRUE(CleaningZoneRoots::check(tree.at("other"), false).accepted);
    qputenv("HOME", testHome); // the tree's own folder is above the home folder spelled there
}

TEST(CleaningZoneRoot, AFolderOfAnotherUserIsRefusedAndASharedOneIsMarked) {
    FileTree tree = FileTree::inHome();
    tree.folder("own");
    tree.folder("sticky", 01777);
    tree.folder("group-writable", 0775);
    const uid_t user = ::geteuid();
    WalkCalls otherOwner; // CI runs as root: another user's folder comes from a fake owner
    // Adding 4242 makes the owner differ from the effective user, whatever that user's id is.
    otherOwner.changeStatus = [user](const char*, EntryStatus& status) { status.owner = user + 4242; };
    EXPECT_FALSE(CleaningZoneRoots::check(tree.at("own"), true, otherOwner).accepted);
    EXPECT_FALSE(CleaningZoneRoots::check(tree.at("sticky"), true, otherOwner).accepted);

    // For sticky (mode 01777) the flag changes the shared mark but not the acceptance: true marks
    // it, false leaves it unmarked.
    const struct {
        const char* folder;
        bool sharedAllowed;
        bool shared;
    } cases[] = {
        {"own", true, false},     {"own", false, false},          {"sticky", true, true},
        {"sticky", false, false}, {"group-writable", true, true},
    };
    for (const auto& [folder, sharedAllowed, shared] : cases) {
        const CleaningZoneRoot root = CleaningZoneRoots::check(tree.at(folder), sharedAllowed);
        EXPECT_TRUE(root.accepted) << folder;
        EXPECT_EQ(root.shared, shared) << folder << " " << sharedAllowed;
    }
}

} // namespace
