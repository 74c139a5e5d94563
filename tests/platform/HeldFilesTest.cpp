#include "support/FileTree.h"

#include "platform/HeldFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
};

Identity identityOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_dev, info.st_ino};
}

// A device as a memory map writes it: major and minor in hex.
std::string mapDevice(dev_t device) {
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%02x", major(device), minor(device));
    return text;
}

bool holds(const HeldFiles& held, const std::string& path) {
    const Identity identity = identityOf(path);
    return held.contains(identity.device, identity.inode);
}

TEST(HeldFiles, AMemoryMapGivesEachMappedFileWithItsDeviceInHex) {
    const struct {
        const char* line;
        bool mapsAFile;
        unsigned major, minor;
        ino_t inode;
        const char* path;
    } cases[] = {
        {"7f1c2a000000-7f1c2a008000 rw-s 00000000 fd:01 1048602                    /tmp/hsperfdata_me/4242", true, 0xfd,
         0x01, 1048602, "/tmp/hsperfdata_me/4242"},
        {"7f00-7f01 r--p 00001000 103:0a 77                         /data/with space (deleted)", true, 0x103, 0x0a, 77,
         "/data/with space (deleted)"},
        {"7f00-7f01 rw-s 00000000 00:01 4096                       /SYSV00000000 (deleted)", true, 0, 1, 4096,
         "/SYSV00000000 (deleted)"},
        {"7f00-7f01 r--p 00000000 fe:00 18446744073709551615 /big-inode", true, 0xfe, 0, ino_t(18446744073709551615ull),
         "/big-inode"},
        {"55d0c8a00000-55d0c8a21000 rw-p 00000000 00:00 0                          [heap]", false, 0, 0, 0, ""},
        {"7ffd1c9e0000-7ffd1ca01000 rw-p 00000000 00:00 0", false, 0, 0, 0, ""},
        {"7f00-7f01 r--p 00000000 zz:00 12 /not-a-device", false, 0, 0, 0, ""},
        {"7f00-7f01 r--p 00000000 fe00 12 /no-colon", false, 0, 0, 0, ""},
        {"7f00-7f01 r--p 00000000 fe:00 12x /bad-inode", false, 0, 0, 0, ""},
        {"truncated line", false, 0, 0, 0, ""},
        {"", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        for (const char* ending : {"\n", ""}) {
            const std::vector<HeldFiles::MappedFile> files = HeldFiles::mappedFiles(std::string(c.line) + ending);
            ASSERT_EQ(files.size(), c.mapsAFile ? 1u : 0u) << c.line;
            if (!c.mapsAFile)
                continue;
            EXPECT_EQ(files[0].device, makedev(c.major, c.minor)) << c.line;
            EXPECT_EQ(files[0].inode, c.inode) << c.line;
            EXPECT_EQ(files[0].path, c.path) << c.line;
        }
    }
    const std::vector<HeldFiles::MappedFile> several =
        HeldFiles::mappedFiles("1-2 r--p 0 fd:01 5 /a\n3-4 rw-p 0 00:00 0\n5-6 r--p 0 fd:01 6 /b\n");
    ASSERT_EQ(several.size(), 2u);
    EXPECT_EQ(several[0].path, "/a");
    EXPECT_EQ(several[1].path, "/b");
}

// A process table laid out like /proc: each process's descriptors, threads, folders and memory map are links
// and text that lead to files of the tree.
TEST(HeldFiles, EverythingAProcessOrOneOfItsThreadsUsesIsHeld) {
    FileTree tree;
    tree.folder("files");
    for (const char* name : {"open", "thread-open", "mapped", "mapped-elsewhere", "untouched"})
        tree.written(std::string("files/") + name, "x");
    for (const char* name : {"working", "thread-working", "thread-root"})
        tree.folder(std::string("files/") + name);
    const Identity mapped = identityOf(tree.at("files/mapped"));
    const Identity elsewhere = identityOf(tree.at("files/mapped-elsewhere"));
    tree.folder("proc");
    tree.folder("proc/4242");
    tree.folder("proc/4242/fd");
    tree.symlink(tree.at("files/open"), "proc/4242/fd/3");
    tree.symlink(tree.at("files/working"), "proc/4242/cwd");
    tree.symlink("/", "proc/4242/root");
    // The second map line shows another device than a status call would, as a btrfs subvolume does.
    tree.written("proc/4242/maps", "00400000-00401000 rw-s 00000000 " + mapDevice(mapped.device) + " " +
                                       std::to_string(mapped.inode) + "   " + tree.at("files/mapped") +
                                       "\n00401000-00402000 r--p 00000000 " +
                                       mapDevice(makedev(major(elsewhere.device) + 1, minor(elsewhere.device))) + " " +
                                       std::to_string(elsewhere.inode) + "   " + tree.at("files/mapped-elsewhere") +
                                       "\n7ffd0000-7ffd1000 rw-p 00000000 00:00 0                          [stack]\n");
    tree.folder("proc/4242/task");
    tree.folder("proc/4242/task/4243");
    tree.folder("proc/4242/task/4243/fd");
    tree.symlink(tree.at("files/thread-open"), "proc/4242/task/4243/fd/7");
    tree.symlink(tree.at("files/thread-working"), "proc/4242/task/4243/cwd");
    tree.symlink(tree.at("files/thread-root"), "proc/4242/task/4243/root");
    // A process whose tables cannot be read, and entries that are not processes.
    tree.folder("proc/77");
    tree.folder("proc/self");
    tree.folder("proc/self/fd");
    tree.symlink(tree.at("files/untouched"), "proc/self/fd/3");
    tree.symlink(tree.at("files/untouched"), "proc/42x");

    const std::optional<HeldFiles> held = HeldFiles::read(tree.at("proc"));
    ASSERT_TRUE(held);
    for (const char* name :
         {"open", "thread-open", "mapped", "mapped-elsewhere", "working", "thread-working", "thread-root"})
        EXPECT_TRUE(holds(*held, tree.at(std::string("files/") + name))) << name;
    EXPECT_FALSE(holds(*held, tree.at("files/untouched")));
}

TEST(HeldFiles, ATableWithoutProcessesTellsNothing) {
    FileTree tree;
    tree.folder("empty");
    tree.folder("no-processes");
    tree.folder("no-processes/self");
    EXPECT_FALSE(HeldFiles::read(tree.at("empty")));
    EXPECT_FALSE(HeldFiles::read(tree.at("no-processes")));
    EXPECT_FALSE(HeldFiles::read(tree.at("missing")));
}

} // namespace
