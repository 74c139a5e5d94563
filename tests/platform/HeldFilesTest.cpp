/*
 * Tests how HeldFiles finds the files in use on a system. The first tests give its parsers single
 * texts: memory maps, fdinfo, mount tables and loop backing files. The next ones lay out imitation
 * proc and sys folders in a FileTree, let HeldFiles::read walk them, then ask contains() about
 * real files by device and inode, and by mount id where watches need it. The remaining ones use
 * the running kernel for a btrfs subvolume and for comparing descriptor tables, and skip where it
 * does not allow that.
 */
#include "support/FileTree.h"

#include "support/LoopDevice.h"

#include "platform/FileSystemCalls.h"
#include "platform/HeldFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Device and inode together name a file whatever path leads to it; an inode number alone is unique
// only within one file system.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
};

// Follows symbolic links. A path that cannot be read gives 0 and 0, since the structure starts
// zeroed.
Identity identityOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_dev, info.st_ino};
}

// A device as a memory map writes it: major and minor in hex.
std::string mapDevice(dev_t device) {
    char text[32];
    // The width of 2 is a minimum: major 8 becomes "08", while 0x103 keeps its three digits.
    std::snprintf(text, sizeof text, "%02x:%02x", major(device), minor(device));
    return text;
}

std::string hex(ino_t inode) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(inode));
    return text;
}

// Asks without a mount id, so it finds only files recorded under the device a status call shows.
bool holds(const HeldFiles& held, const std::string& path) {
    const Identity identity = identityOf(path);
    return held.contains(identity.device, identity.inode);
}

TEST(HeldFiles, AMemoryMapGivesEachMappedFileWithItsDeviceInHex) {
    // The cases cover a major above 0xff, a path with spaces and a "(deleted)" ending, which stays
    // part of the path, and the largest 64-bit inode. A shared memory segment counts, as its inode
    // is not 0 although its major is. Anonymous maps, with device 00:00 and inode 0, give nothing,
    // nor do malformed lines.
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
        // The last line of a text may lack its line feed and must be read the same way.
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
    // The anonymous map in the middle is dropped without ending the parse: the line after it must
    // still be found.
    const std::vector<HeldFiles::MappedFile> several =
        HeldFiles::mappedFiles("1-2 r--p 0 fd:01 5 /a\n3-4 rw-p 0 00:00 0\n5-6 r--p 0 fd:01 6 /b\n");
    ASSERT_EQ(several.size(), 2u);
    EXPECT_EQ(several[0].path, "/a");
    EXPECT_EQ(several[1].path, "/b");
}

// A device as the kernel writes it in an inotify fdinfo: major << 20 | minor, in hex.
std::string kernelDevice(dev_t device) {
    char text[32];
    // The minor takes the low 20 bits, so 8:1 gives 800001 and 0xfe:0 gives fe00000. The value of
    // a dev_t itself is laid out differently, so printing it directly would not match.
    std::snprintf(text, sizeof text, "%x", (major(device) << 20) | minor(device));
    return text;
}

TEST(HeldFiles, AnInotifyFdinfoGivesEachWatchedFileWithTheKernelsDeviceEncoding) {
    // Both numbers are hex without a prefix: sdev:10300012 splits into major 0x103 and minor 0x12,
    // and sdev:22 is major 0 with minor 0x22. Fields may be parted by tabs or spaces. The first
    // word must match in full, so "inotifyx" and "fanotifyino:a" give nothing, and a line lacking
    // a valid inode or device is dropped. Results keep the order of the lines.
    const struct {
        const char* fdinfo;
        std::vector<std::pair<dev_t, ino_t>> watched;
    } cases[] = {
        {"pos:\t0\nflags:\t00\nmnt_id:\t17\nino:\t3086\n"
         "inotify wd:1 ino:3c51a sdev:fe00000 mask:100 ignored_mask:0 fhandle-bytes:8 fhandle-type:1 f_handle:1ac5\n",
         {{makedev(0xfe, 0), 0x3c51a}}},
        {"inotify wd:2 ino:ff sdev:10300012 mask:fff ignored_mask:0\ninotify wd:3 ino:1 sdev:22 mask:2",
         {{makedev(0x103, 0x12), 0xff}, {makedev(0, 0x22), 1}}},
        {"inotify\twd:1\tino:a\tsdev:800001\tmask:2\n", {{makedev(8, 1), 0xa}}},
        {"ino:\t3086\n", {}},                             // the descriptor's own inode, no watch
        {"inotify wd:1 ino:zz sdev:800001 mask:2\n", {}}, // not hex
        {"inotify wd:1 sdev:800001 mask:2\n", {}},        // no inode
        {"inotify wd:1 ino:a mask:2\n", {}},              // no device
        {"inotifyx wd:1 ino:a sdev:1 mask:2\n", {}},
        {"fanotify flags:0 event-flags:0\n", {}},
        {"", {}},
        // A fanotify descriptor: its first line says how it reports, each mark on a file or folder follows.
        {"pos:\t0\nflags:\t02\nmnt_id:\t17\nino:\t2054\nfanotify flags:0 event-flags:8000\n"
         "fanotify ino:a722fa sdev:fe00000 mflags:0 mask:2 ignored_mask:0 fhandle-bytes:8 fhandle-type:1 "
         "f_handle:fa22a700bc505007\n"
         "fanotify ino:101 sdev:28 mflags:40 mask:2 ignored_mask:2 fhandle-bytes:14 fhandle-type:4d "
         "f_handle:0101000000000000000100000000000007000000\n",
         {{makedev(0xfe, 0), 0xa722fa}, {makedev(0, 0x28), 0x101}}},
        {"fanotify flags:200 event-flags:8000\nfanotify sdev:fe00000 mflags:0 mask:2 ignored_mask:0\n",
         {}},                                                                                           // file system
        {"fanotify flags:0 event-flags:8000\nfanotify mnt_id:1b mflags:0 mask:2 ignored_mask:0\n", {}}, // mount
        {"fanotifyino:a sdev:1 mask:2\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeldFiles::watchedFiles(c.fdinfo), c.watched) << c.fdinfo;
}

TEST(HeldFiles, AMountTableGivesTheDeviceOfEachMountsFileSystem) {
    // The key is the first field, the mount id, and the device is the third, in decimal here where
    // a memory map has hex: "0:40" is makedev(0, 40), and "fe:00" is refused. Mounts 46 and 47
    // show that two mounts may share one device. The largest values tried are a 32-bit id and a
    // minor that fills 20 bits.
    const struct {
        const char* line;
        std::map<std::uint64_t, dev_t> devices;
    } cases[] = {
        {"46 27 0:40 / /tmp/mnt rw,relatime - btrfs /dev/loop0 rw,space_cache=v2,subvolid=5,subvol=/",
         {{46, makedev(0, 40)}}},
        {"36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue", {{36, makedev(98, 0)}}},
        {"4294967295 1 259:1048575 / /big rw - ext4 /dev/nvme0n1p1 rw", {{4294967295u, makedev(259, 1048575)}}},
        {"47 46 0:40 /subvolume /tmp/sub rw - btrfs /dev/loop0 rw,subvolid=256", {{47, makedev(0, 40)}}},
        {"x 27 0:40 / /a rw - tmpfs tmpfs rw", {}},
        {"46 27 0x28 / /a rw - tmpfs tmpfs rw", {}},
        {"46 27 fe:00 / /a rw - tmpfs tmpfs rw", {}},
        {"46 27", {}},
        {"46", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        for (const char* ending : {"\n", ""})
            EXPECT_EQ(HeldFiles::fileSystemDevices(std::string(c.line) + ending), c.devices) << c.line;
    }
    // Each mount gets its own entry, whatever its type: the proc mount is listed beside the btrfs
    // one.
    EXPECT_EQ(HeldFiles::fileSystemDevices("21 27 0:20 / /proc rw - proc proc rw\n46 27 0:40 / /m rw - btrfs x rw\n"),
              (std::map<std::uint64_t, dev_t>{{21, makedev(0, 20)}, {46, makedev(0, 40)}}));
}

TEST(HeldFiles, ALoopDevicesBackingFileIsItsAbsolutePathAsTheKernelWritesIt) {
    // Only a path starting with "/" is accepted, and a single line feed at its end is not part of
    // it. Text starting with "(unreachable)" is thereby refused like a relative path.
    const struct {
        const char* text;
        std::optional<std::string> path;
    } cases[] = {
        {"/var/tmp/disk.img\n", "/var/tmp/disk.img"},
        {"/var/tmp/disk.img", "/var/tmp/disk.img"},
        {"/tmp/with space.img\n", "/tmp/with space.img"},
        {"/tmp/del.img (deleted)\n", "/tmp/del.img (deleted)"}, // looked up as written: it names nothing left
        {"(unreachable)/tmp/elsewhere.img\n", std::nullopt},
        {"relative.img\n", std::nullopt},
        {"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeldFiles::loopBackingFile(c.text), c.path) << c.text;
    // The length is given because a view made from the bare literal would end at the NUL. Its 8
    // bytes run up to "b"; a path holding a NUL is refused rather than cut to "/tmp/a".
    EXPECT_EQ(HeldFiles::loopBackingFile(std::string_view("/tmp/a\0b\n", 8)), std::nullopt);
}

// A process table laid out like /proc: each process's descriptors, threads, folders and memory map are links
// and text that lead to files of the tree.
TEST(HeldFiles, EverythingAProcessOrOneOfItsThreadsUsesIsHeld) {
    FileTree tree;
    tree.folder("files");
    for (const char* name : {"open", "thread-open", "mapped", "mapped-elsewhere", "watched", "untouched"})
        tree.written(std::string("files/") + name, "x");
    for (const char* name : {"working", "thread-working", "thread-root", "watched-folder"})
        tree.folder(std::string("files/") + name);
    // The map lines below are made from the real device and inode, so the entries can match what
    // identityOf() later reads for the same paths.
    const Identity mapped = identityOf(tree.at("files/mapped"));
    const Identity elsewhere = identityOf(tree.at("files/mapped-elsewhere"));
    tree.folder("proc");
    tree.folder("proc/4242");
    tree.folder("proc/4242/fd");
    // /proc shows an open descriptor as a link to its file, so following the link leads to the
    // file's identity.
    tree.symlink(tree.at("files/open"), "proc/4242/fd/3");
    // An inotify descriptor: what it watches shows only in its fdinfo.
    tree.symlink("anon_inode:inotify", "proc/4242/fd/9");
    tree.folder("proc/4242/fdinfo");
    std::string watches = "pos:\t0\nflags:\t00\n";
    for (const char* name : {"watched", "watched-folder"}) {
        const Identity watched = identityOf(tree.at(std::string("files/") + name));
        watches += "inotify wd:1 ino:" + hex(watched.inode) + " sdev:" + kernelDevice(watched.device) + " mask:2\n";
    }
    tree.written("proc/4242/fdinfo/9", watches);
    // A descriptor that is not an inotify one has no watches, whatever its fdinfo says.
    tree.symlink("anon_inode:[eventfd]", "proc/4242/fd/10");
    // This file is named only in places that must be ignored: here, then under "self" and "42x".
    // Should one of them be read after all, the last check of the test fails.
    const Identity untouched = identityOf(tree.at("files/untouched"));
    tree.written("proc/4242/fdinfo/10",
                 "inotify wd:1 ino:" + hex(untouched.inode) + " sdev:" + kernelDevice(untouched.device) + " mask:2\n");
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
    // The thread gets files of its own for its descriptor, working folder and root, none of them
    // reachable from the process's entries, so each proves that the thread's folder was read.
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
    // The name starts with digits but is not a number, so reading just its leading 42 as a process
    // id would be wrong.
    tree.symlink(tree.at("files/untouched"), "proc/42x");

    // The callback answers whether a thread shares its process's descriptor table. Saying no makes
    // the reader look into the thread's own fd folder, without which "thread-open" would not be
    // found.
    const std::optional<HeldFiles> held = HeldFiles::read(tree.at("proc"), [](pid_t, pid_t) { return false; });
    // An ASSERT, since the checks below dereference the optional.
    ASSERT_TRUE(held);
    for (const char* name : {"open", "thread-open", "mapped", "mapped-elsewhere", "working", "thread-working",
                             "thread-root", "watched", "watched-folder"})
        EXPECT_TRUE(holds(*held, tree.at(std::string("files/") + name))) << name;
    EXPECT_FALSE(holds(*held, tree.at("files/untouched")));
}

// Builds one fdinfo line for either kind of watch; only inotify lines carry a "wd" field. The kind
// is compared as a string_view because comparing two char pointers would compare addresses.
std::string watchLine(const char* kind, dev_t device, ino_t inode) {
    return std::string(kind) + (std::string_view(kind) == "inotify" ? " wd:1" : "") + " ino:" + hex(inode) +
           " sdev:" + kernelDevice(device) + " mflags:0 mask:2 ignored_mask:0\n";
}

// A watch names its file by the device of its file system, which on a btrfs subvolume or an overlay is not the one
// a status call shows: the mount the file was found on tells it, from the reader's own mount table. Here that table
// gives the test folder's mount another device than its files show, as a subvolume's mount does.
TEST(HeldFiles, AWatchHoldsAFileFoundOnAMountOfTheFileSystemItNames) {
    FileTree tree;
    tree.folder("files");
    tree.written("files/watched", "x");
    tree.folder("files/watched-folder");
    tree.written("files/marked", "x");
    tree.written("files/untouched", "x");
    const EntryStatus watched = FileTree::statusOf(tree.at("files/watched"));
    const EntryStatus watchedFolder = FileTree::statusOf(tree.at("files/watched-folder"));
    const EntryStatus marked = FileTree::statusOf(tree.at("files/marked"));
    const EntryStatus untouched = FileTree::statusOf(tree.at("files/untouched"));
    // A mount id of 0 means that none is known; without one the watch cannot be tied to the mount
    // table.
    ASSERT_NE(watched.mountId, 0u) << "the kernel tells no mount id";
    // Picks a device that surely differs from the files' own: 0:999, or 0:998 if they happen to be
    // on 0:999. With equal devices the lookup would succeed without the mount table and prove
    // nothing.
    const dev_t fileSystem = watched.device == makedev(0, 999) ? makedev(0, 998) : makedev(0, 999);
    tree.folder("proc");
    tree.folder("proc/4242");
    tree.folder("proc/4242/fd");
    tree.folder("proc/4242/fdinfo");
    tree.symlink("anon_inode:inotify", "proc/4242/fd/9");
    tree.written("proc/4242/fdinfo/9", "pos:\t0\nflags:\t02000000\nmnt_id:\t17\nino:\t2054\n" +
                                           watchLine("inotify", fileSystem, watched.inode) +
                                           watchLine("inotify", fileSystem, watchedFolder.inode));
    tree.symlink("anon_inode:[fanotify]", "proc/4242/fd/10");
    tree.written("proc/4242/fdinfo/10", "pos:\t0\nflags:\t02\nmnt_id:\t17\nino:\t2054\n"
                                        "fanotify flags:0 event-flags:8000\n" +
                                            watchLine("fanotify", fileSystem, marked.inode));
    tree.folder("proc/self");
    // Gives the mount id of the test's files the made-up device. The path is then: file, its mount
    // id, this table, device 0:999, and the watch line that names the same device and inode. The
    // proc line before it is an unrelated mount.
    tree.written("proc/self/mountinfo",
                 "21 27 0:20 / /proc rw,relatime - proc proc rw\n" + std::to_string(watched.mountId) + " 1 " +
                     std::to_string(major(fileSystem)) + ":" + std::to_string(minor(fileSystem)) +
                     " /subvolume / rw,relatime - btrfs /dev/loop0 rw,subvolid=256\n");

    const std::optional<HeldFiles> held = HeldFiles::read(tree.at("proc"), [](pid_t, pid_t) { return false; });
    ASSERT_TRUE(held);
    for (const EntryStatus* status : {&watched, &watchedFolder, &marked}) {
        EXPECT_TRUE(held->contains(status->device, status->inode, status->mountId)) << status->inode;
        // The device shown alone does not name it, nor another mount.
        EXPECT_FALSE(held->contains(status->device, status->inode)) << status->inode;
        // An id raised by 1000 stands for a mount that the table does not list with this device,
        // so the watch must not apply to it.
        EXPECT_FALSE(held->contains(status->device, status->inode, status->mountId + 1000)) << status->inode;
    }
    // It lies on the same mount as the watched files, so the mount alone must not be enough: the
    // inode has to match too.
    EXPECT_FALSE(held->contains(untouched.device, untouched.inode, untouched.mountId));
}

// The kernel holds a loop device's backing file, with no process holding it; the path is looked up as written.
TEST(HeldFiles, ALoopDevicesBackingFileIsHeld) {
    FileTree tree;
    tree.folder("files");
    for (const char* name : {"disk.img", "replaced.img", "untouched"})
        tree.written(std::string("files/") + name, "x");
    tree.folder("proc");
    // An empty process folder is enough for the table to count as readable; with no process in it,
    // read() would give nothing at all.
    tree.folder("proc/4242");
    tree.folder("sys");
    tree.folder("sys/block");
    for (const char* device : {"loop0", "loop1", "loop2", "vda"})
        tree.folder(std::string("sys/block/") + device);
    tree.folder("sys/block/loop0/loop");
    tree.written("sys/block/loop0/loop/backing_file", tree.at("files/disk.img") + "\n");
    // A removed backing file: another file has its name since.
    tree.folder("sys/block/loop1/loop");
    // Looked up as written, the path ends in " (deleted)" and leads to no file. Stripping that
    // ending would wrongly hold the new "replaced.img".
    tree.written("sys/block/loop1/loop/backing_file", tree.at("files/replaced.img") + " (deleted)\n");
    // loop2 is not attached: it has no loop folder. A disk is not a loop device.
    tree.folder("sys/block/vda/loop");
    // The disk gets a complete loop folder, so only its name, "vda", can keep the file from being
    // held.
    tree.written("sys/block/vda/loop/backing_file", tree.at("files/untouched") + "\n");
    const HeldFiles::SharesTable ownTables = [](pid_t, pid_t) { return false; };

    const std::optional<HeldFiles> held = HeldFiles::read(tree.at("proc"), ownTables, tree.at("sys"));
    ASSERT_TRUE(held);
    EXPECT_TRUE(holds(*held, tree.at("files/disk.img")));
    EXPECT_FALSE(holds(*held, tree.at("files/replaced.img")));
    EXPECT_FALSE(holds(*held, tree.at("files/untouched")));
    // A missing sys folder costs only the loop devices: the read still succeeds, and the backing
    // file is simply not held.
    const std::optional<HeldFiles> withoutSystem = HeldFiles::read(tree.at("proc"), ownTables, tree.at("missing"));
    ASSERT_TRUE(withoutSystem);
    EXPECT_FALSE(holds(*withoutSystem, tree.at("files/disk.img")));
}

// An open descriptor that closes with its scope.
struct Descriptor {
    // Below 0 means that there is nothing to close, so a failed open can be stored as it is. Do
    // not copy one: each copy would close the same number.
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The same on a real btrfs subvolume, where the kernel allows it: this process watches and marks files there.
TEST(HeldFiles, AWatchOnABtrfsSubvolumeHoldsItsFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system takes root";
    FileTree tree;
    tree.folder("mount");
    // Declared after the tree and so destroyed before it, while the mount point and the image's
    // folder still exist.
    const BtrfsSubvolume btrfs(tree.at("image"), tree.at("mount"));
    if (!btrfs.unavailable().empty())
        GTEST_SKIP() << btrfs.unavailable();
    const std::string watchedFile = btrfs.path() + "/watched";
    const std::string watchedFolder = btrfs.path() + "/watched-folder";
    const std::string markedFile = btrfs.path() + "/marked";
    const std::string untouchedFile = btrfs.path() + "/untouched";
    // Each Descriptor is a temporary that closes at the end of its statement. The files thus exist
    // but are not open, and only the watches below can make them held.
    for (const std::string& file : {watchedFile, markedFile, untouchedFile})
        Descriptor{::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)};
    ASSERT_EQ(::mkdir(watchedFolder.c_str(), 0755), 0);
    // Must stay open until HeldFiles::read() has run, since closing the descriptor drops its
    // watches and its fdinfo.
    const Descriptor inotify{::inotify_init1(IN_CLOEXEC)};
    for (const std::string& path : {watchedFile, watchedFolder})
        ASSERT_GE(::inotify_add_watch(inotify.fd, path.c_str(), IN_MODIFY), 0) << path << ": " << std::strerror(errno);
    const Descriptor fanotify{::fanotify_init(FAN_CLASS_NOTIF, O_RDONLY | O_CLOEXEC)};
    // The mark is optional: if either call fails, the test goes on with the two inotify watches
    // and leaves the marked file out of the expected list.
    const bool marks =
        fanotify.fd >= 0 && ::fanotify_mark(fanotify.fd, FAN_MARK_ADD, FAN_MODIFY, AT_FDCWD, markedFile.c_str()) == 0;
    if (!marks)
        std::printf("no fanotify mark here: %s\n", std::strerror(errno));
    const std::vector<std::string> held =
        marks ? std::vector{watchedFile, watchedFolder, markedFile} : std::vector{watchedFile, watchedFolder};

    // Called without arguments it reads the running system, where this very process and its two
    // descriptors are listed.
    const std::optional<HeldFiles> read = HeldFiles::read();
    ASSERT_TRUE(read);
    for (const std::string& path : held) {
        // The mount id is passed along because a subvolume's files show another device than the
        // one the kernel writes in a watch.
        const EntryStatus status = FileTree::statusOf(path);
        EXPECT_TRUE(read->contains(status.device, status.inode, status.mountId)) << path;
    }
    const EntryStatus untouched = FileTree::statusOf(untouchedFile);
    EXPECT_FALSE(read->contains(untouched.device, untouched.inode, untouched.mountId));
}

// Threads almost always share their process's descriptor table: a thread's own is read only when it is not the
// process's, or when that cannot be told; its working and root folders are its own either way.
TEST(HeldFiles, AThreadsDescriptorsAreReadOnlyWhenItsTableIsNotItsProcesss) {
    // Runs the same layout with both answers; only the thread's open file may change its result.
    for (const bool shares : {true, false}) {
        FileTree tree;
        tree.folder("files");
        tree.written("files/in-shared-table", "x");
        tree.written("files/thread-open", "x");
        tree.folder("files/thread-working");
        tree.folder("proc");
        tree.folder("proc/4242");
        tree.folder("proc/4242/fd");
        tree.symlink(tree.at("files/in-shared-table"), "proc/4242/fd/3");
        tree.folder("proc/4242/task");
        // A process's first thread has the process's own id. It is listed here to show that the
        // callback is not asked about it: below, `asked` must hold the pair 4242, 4243 alone.
        tree.folder("proc/4242/task/4242");
        tree.folder("proc/4242/task/4243");
        tree.folder("proc/4242/task/4243/fd");
        tree.symlink(tree.at("files/thread-open"), "proc/4242/task/4243/fd/4");
        tree.symlink(tree.at("files/thread-working"), "proc/4242/task/4243/cwd");
        std::vector<std::pair<pid_t, pid_t>> asked;
        const std::optional<HeldFiles> held = HeldFiles::read(tree.at("proc"), [&](pid_t process, pid_t thread) {
            asked.emplace_back(process, thread);
            return shares;
        });
        ASSERT_TRUE(held);
        EXPECT_EQ(asked, (std::vector<std::pair<pid_t, pid_t>>{{4242, 4243}})) << shares;
        EXPECT_TRUE(holds(*held, tree.at("files/in-shared-table"))) << shares;
        // When the table is shared, the thread's fd folder is passed over, so a file linked only
        // there stays unknown. With a real shared table the process's own folder would have shown
        // it.
        EXPECT_EQ(holds(*held, tree.at("files/thread-open")), !shares);
        EXPECT_TRUE(holds(*held, tree.at("files/thread-working"))) << shares;
    }
}

TEST(HeldFiles, TheKernelTellsWhetherAThreadSharesItsProcesssTable) {
    // There is no process 0 to compare with, and a comparison that fails must count as "not
    // shared", so that the thread's own table gets read.
    EXPECT_FALSE(HeldFiles::kernelSharesTable(0, ::getpid()));
    // The thread says through a pipe when it has started, then when it has taken a table of its own, and waits for
    // an answer each time, so it still lives when its table is compared.
    std::atomic<pid_t> thread = 0;
    std::atomic<bool> unshared = false;
    // `ready` carries bytes from the helper to this thread, `answered` carries them back. The
    // helper goes through two rounds: started, then table taken; it blocks after each until the
    // answer arrives.
    int ready[2];
    int answered[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(answered), 0);
    std::thread helper([&] {
        // Stored before the first byte is sent, so the id is set by the time this thread has read
        // that byte.
        thread = static_cast<pid_t>(::gettid());
        char step = 0;
        [[maybe_unused]] ssize_t done = ::write(ready[1], &step, 1);
        done = ::read(answered[0], &step, 1);
        // Gives the calling thread a private copy of the descriptor table. The copy includes the
        // pipes, so the same numbers keep working in the helper. A refused call leaves `unshared`
        // false.
        unshared = ::unshare(CLONE_FILES) == 0;
        done = ::write(ready[1], &step, 1);
        done = ::read(answered[0], &step, 1);
    });
    char step = 0;
    const bool readyFirst = ::read(ready[0], &step, 1) == 1;
    const bool sharedFirst = HeldFiles::kernelSharesTable(::getpid(), thread);
    const bool answeredFirst = ::write(answered[1], &step, 1) == 1;
    const bool readyThen = ::read(ready[0], &step, 1) == 1;
    const bool sharedThen = HeldFiles::kernelSharesTable(::getpid(), thread);
    const bool answeredThen = ::write(answered[1], &step, 1) == 1;
    // The results are only collected until here: a failed ASSERT returns from the test, and
    // destroying a std::thread that was not joined ends the whole program.
    helper.join();
    for (const int fd : {ready[0], ready[1], answered[0], answered[1]})
        ::close(fd);
    ASSERT_TRUE(readyFirst && answeredFirst && readyThen && answeredThen);
    // The table was certainly shared at this point, so a "no" means that the kernel cannot tell; a
    // second "no" would then prove nothing.
    if (!sharedFirst)
        GTEST_SKIP() << "the kernel does not compare tables here (kcmp refused)";
    if (unshared) {
        EXPECT_FALSE(sharedThen);
    }
}

// read() must return no value here instead of an empty set: with an empty set, "nothing could be
// learned" would look like "no file is held". A folder without entries, one with only "self" and a
// missing one are treated alike.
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
