#include "support/FileTree.h"

#include "platform/ProtectedFolders.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>

namespace {

bool isHomeOrAbove(const std::string& path) {
    return ProtectedFolders::isHomeOrAbove(FileTree::statusOf(path));
}

// However $HOME spells the home folder, the folder itself and its real parents are refused, and nothing else; the
// password entry's home is refused whatever $HOME says.
TEST(ProtectedFolders, RefusesTheHomeFolderOfEitherSourceAndTheFoldersAboveIt) {
    FileTree tree;
    tree.folder("a");
    tree.folder("a/b");
    tree.folder("a/b/home");
    tree.folder("a/b/home/inside");
    tree.folder("a/b/sibling");
    tree.folder("a/real-parent");
    tree.folder("a/real-parent/linked-home");
    tree.symlink(tree.at("a/real-parent"), "a/b/link");
    const std::string passwordHome = ProtectedFolders::passwordHome();
    const struct {
        std::string home;
        std::string protectedHome; // the folder $HOME names
    } spellings[] = {
        {tree.at("a/b/home"), tree.at("a/b/home")},
        {tree.at("a/b/home") + "//", tree.at("a/b/home")},
        {tree.root() + "//a///b/home", tree.at("a/b/home")},
        {tree.at("a/b/sibling/../home"), tree.at("a/b/home")},
        {tree.at("a/b/./home"), tree.at("a/b/home")},
        {tree.at("a/b/link/linked-home"), tree.at("a/real-parent/linked-home")},
        {tree.at("a/b/home/missing"), tree.at("a/b/home")}, // a missing home leaves the folders above it
    };
    for (const auto& [home, protectedHome] : spellings) {
        qputenv("HOME", QByteArray::fromStdString(home));
        const struct {
            std::string folder;
            bool refused;
        } cases[] = {
            {"/", true},
            {protectedHome, true},
            {protectedHome + "/..", true},
            {tree.at("a"), true},
            {tree.root(), true},
            {passwordHome, true},
            {passwordHome + "/..", true},
            {tree.at("a/b/home/inside"), false},
            {tree.at("a/b/sibling"), false},
        };
        for (const auto& [folder, refused] : cases)
            EXPECT_EQ(isHomeOrAbove(folder), refused) << "HOME=" << home << " folder " << folder;
        // The link's own folder is not above the linked home: its real parent is.
        if (protectedHome == tree.at("a/real-parent/linked-home")) {
            EXPECT_TRUE(isHomeOrAbove(tree.at("a/real-parent")));
        }
    }
    for (const char* unusable : {"", "relative/home"}) {
        qputenv("HOME", unusable);
        EXPECT_TRUE(isHomeOrAbove(passwordHome)) << unusable;
        EXPECT_TRUE(isHomeOrAbove("/")) << unusable;
        EXPECT_FALSE(isHomeOrAbove(tree.at("a/b/home"))) << unusable;
    }
}

} // namespace
