/*
 * Runs CleaningZoneCleaner over real folders and checks what is left on disk, what was reported
 * for the top-level items, and the counts of deletions, failures and freed bytes. A test builds a
 * tree, describes a folder in it as a zone and collects the reports of the cleaning. WalkCalls
 * sits between the cleaner and the file system to fake owners, mounts, errors or a change midway,
 * and a path to a process table can be passed too. The InUse classes keep a file or folder in use
 * and must stay alive until the cleaning has returned.
 */
#include "platform/WalkCalls.h"
#include "support/FileTree.h"
#include "support/LoopDevice.h"

#include "disk/CleaningZoneCleaner.h"
#include "disk/CleaningZones.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One call of the progress callback. The path is kept as bytes, encoded back from its display
// form, and tests that do not look at the fraction store 0 in it.
struct Report {
    std::string path;
    CleaningItemOutcome outcome;
    double fraction;
};

struct Cleaned {
    CleaningZoneResult result;
    std::vector<Report> reports;

    // A set drops repeats and order, so tests that care about the number of reports also check
    // reports.size().
    std::set<std::string> paths(CleaningItemOutcome outcome) const {
        std::set<std::string> found;
        for (const Report& report : reports) {
            if (report.outcome == outcome)
                found.insert(report.path);
        }
        return found;
    }
};

// Collects the reports while the cleaner runs; the callback writes into a local, so it must not be
// called once clean() has returned. The cleaner gets its default process table here; tests that
// need another build the cleaner themselves.
Cleaned clean(const CleaningTarget& zone, FileSystemCalls& calls = FileSystemCalls::system()) {
    Cleaned cleaned;
    cleaned.result =
        CleaningZoneCleaner(calls).clean(zone, [&](const QString& path, CleaningItemOutcome outcome, double fraction) {
            cleaned.reports.push_back({QFile::encodeName(path).toStdString(), outcome, fraction});
        });
    return cleaned;
}

std::set<std::string> paths(const FileTree& tree, const std::string& folder, const std::set<std::string>& names) {
    std::set<std::string> found;
    for (const std::string& name : names)
        found.insert(tree.at(folder + "/" + name));
    return found;
}

// The size is 1 whatever the folder holds, so the freed bytes a test checks cannot come from the
// target.
CleaningTarget zoneAt(const FileTree& tree, const std::string& relative,
                      CleaningTargetKind kind = CleaningTargetKind::userCaches) {
    return CleaningTarget{kind, QStringLiteral("Zone"), tree.path(relative), QString(), 1};
}

// A zone with a bit of everything at its top level, and a folder outside it that links point to.
struct ZoneFixture {
    FileTree tree = FileTree::inHome();
    quint64 regularBytes = 0;

    ZoneFixture() {
        tree.folder("outside");
        tree.file("outside/precious", 300000);
        tree.folder("zone");
        tree.file("zone/plain", 12000);
        tree.file("zone/.hidden", 7000);
        tree.file("zone/line\nfeed", 5000);
        tree.file("zone/bad\xff\xfe", 5000);
        tree.folder("zone/folder");
        tree.file("zone/folder/inside", 40000);
        tree.folder("zone/folder/.deep");
        tree.file("zone/folder/.deep/more", 20000);
        // A second name for plain inside another item: whichever goes first, the blocks must be
        // counted once.
        tree.hardlink("zone/plain", "zone/folder/second-name");
        tree.symlink(tree.at("outside"), "zone/link-to-large-folder");
        tree.symlink(tree.at("outside/precious"), "zone/link-to-file");
        // second-name is left out because it shares its blocks with plain, and the links are left
        // out because they hold no regular-file bytes.
        for (const char* file : {"zone/plain", "zone/.hidden", "zone/line\nfeed", "zone/bad\xff\xfe",
                                 "zone/folder/inside", "zone/folder/.deep/more"})
            regularBytes += FileTree::allocated(tree.at(file));
    }
};

TEST(CleaningZoneCleaner, EmptiesTheZoneAndCountsWhatWasReallyFreed) {
    ZoneFixture fixture;
    const Cleaned cleaned = clean(zoneAt(fixture.tree, "zone"));
    EXPECT_TRUE(namesIn(fixture.tree.at("zone")).empty());
    EXPECT_TRUE(FileTree::exists(fixture.tree.at("zone")));
    // Links went as links: what they pointed to is whole, and freed nothing.
    EXPECT_EQ(namesIn(fixture.tree.at("outside")), std::set<std::string>{"precious"});
    EXPECT_EQ(cleaned.result.freedBytes, fixture.regularBytes); // the hard-linked file once
    // Seven top-level entries; what lies inside folder is part of that one item.
    EXPECT_EQ(cleaned.result.deleted, 7);
    EXPECT_EQ(cleaned.result.failed, 0);
    // A name that is not UTF-8 is reported in its display form.
    std::set<std::string> expected;
    for (const char* name :
         {"plain", ".hidden", "line\nfeed", "bad\xff\xfe", "folder", "link-to-large-folder", "link-to-file"})
        expected.insert(
            QFile::encodeName(QFile::decodeName(fixture.tree.at(std::string("zone/") + name).c_str())).toStdString());
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed), expected);
    ASSERT_EQ(cleaned.reports.size(), 7u);
    // The fraction counts items, not bytes: 1/7 after the first, 1 after the last.
    for (size_t i = 0; i < cleaned.reports.size(); ++i)
        EXPECT_DOUBLE_EQ(cleaned.reports[i].fraction, double(i + 1) / 7.0);
}

TEST(CleaningZoneCleaner, ATopLevelLinkToALargeFolderFreesOnlyTheLink) {
    FileTree tree = FileTree::inHome();
    tree.folder("large");
    tree.file("large/a", 500000);
    tree.folder("zone");
    tree.symlink(tree.at("large"), "zone/shortcut");
    const Cleaned cleaned = clean(zoneAt(tree, "zone"));
    EXPECT_EQ(cleaned.result.deleted, 1);
    EXPECT_EQ(cleaned.result.freedBytes, 0u); // a link has no regular-file bytes of its own
    EXPECT_TRUE(FileTree::exists(tree.at("large/a")));
}

TEST(CleaningZoneCleaner, AFolderSwappedForALinkMidwayLeavesTheOutsideAlone) {
    ZoneFixture fixture;
    WalkCalls calls;
    // Right after the remover looked at "folder", it becomes a link to the outside folder.
    bool swapped = false;
    // The hook runs on a status the cleaner has just read, so the name changes between looking and
    // removing. The flag makes the swap happen once; a second one would move the link away.
    calls.changeStatus = [&](const char* name, EntryStatus&) {
        if (!swapped && std::strcmp(name, "folder") == 0) {
            swapped = true;
            ::rename(fixture.tree.at("zone/folder").c_str(), fixture.tree.at("moved-away").c_str());
            ::symlink(fixture.tree.at("outside").c_str(), fixture.tree.at("zone/folder").c_str());
        }
    };
    const Cleaned cleaned = clean(zoneAt(fixture.tree, "zone"), calls);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(namesIn(fixture.tree.at("outside")), std::set<std::string>{"precious"});
    // The name no longer leads to the folder that was looked at, and the item is given up: one
    // failure, while the six other items still go.
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::failed), std::set<std::string>{fixture.tree.at("zone/folder")});
    EXPECT_EQ(cleaned.result.failed, 1);
    EXPECT_EQ(cleaned.result.deleted, 6);
}

TEST(CleaningZoneCleaner, APartlyRemovedFolderFailsAndCountsOnlyWhatWent) {
    FileTree tree = FileTree::inHome();
    tree.folder("zone");
    tree.folder("zone/read-only", 0555);
    tree.file("zone/read-only/kept", 30000);
    tree.folder("zone/read-only/sub");
    tree.file("zone/read-only/sub/gone", 20000);
    tree.file("zone/other", 10000);
    const quint64 gone = FileTree::allocated(tree.at("zone/read-only/sub/gone"));
    const quint64 other = FileTree::allocated(tree.at("zone/other"));
    WalkCalls calls; // CI runs as root: the read-only folder refuses through a fake
    // The hook returns the error the removal should give; 0 lets it through.
    calls.failRemove = [](const char* name) { return std::strcmp(name, "kept") == 0 ? EACCES : 0; };
    const Cleaned cleaned = clean(zoneAt(tree, "zone"), calls);
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::failed), std::set<std::string>{tree.at("zone/read-only")});
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed), std::set<std::string>{tree.at("zone/other")});
    // The failed item still adds the 20000-byte file removed from inside it, while kept adds
    // nothing.
    EXPECT_EQ(cleaned.result.freedBytes, gone + other);
    EXPECT_EQ(namesIn(tree.at("zone/read-only")), std::set<std::string>{"kept"});
}

TEST(CleaningZoneCleaner, ABindMountInsideTheZoneIsLeftAlone) {
    FileTree tree = FileTree::inHome();
    tree.folder("elsewhere");
    tree.file("elsewhere/mounted-file", 4000);
    tree.folder("zone");
    tree.folder("zone/mount-point");
    tree.file("zone/plain", 4000);
    // A bind mount inside one file system shows the same device number as its surroundings, so the
    // device alone could not reveal it.
    if (::mount(tree.at("elsewhere").c_str(), tree.at("zone/mount-point").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    const Cleaned cleaned = clean(zoneAt(tree, "zone"));
    ::umount2(tree.at("zone/mount-point").c_str(), MNT_DETACH);
    EXPECT_TRUE(FileTree::exists(tree.at("elsewhere/mounted-file")));
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::failed), std::set<std::string>{tree.at("zone/mount-point")});
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed), std::set<std::string>{tree.at("zone/plain")});
}

TEST(CleaningZoneCleaner, InASharedTemporaryFolderOnlyTheUsersOwnPlainEntriesGo) {
    FileTree tree = FileTree::inHome();
    // Mode 01777 is that of a system temporary folder: anyone may write, and the sticky bit limits
    // removal to owners.
    tree.folder("tmp", 01777);
    tree.file("tmp/mine", 6000);
    tree.folder("tmp/my-folder");
    tree.file("tmp/my-folder/inside", 6000);
    tree.symlink("/nowhere", "tmp/my-link");
    tree.file("tmp/theirs", 6000);
    tree.folder("tmp/their-folder");
    tree.file("tmp/their-folder/inside", 6000);
    tree.fifo("tmp/pipe");
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = tree.at("tmp/socket");
    // sun_path is a fixed array, so a deep test home can make the path too long. The strict
    // comparison leaves room for the closing zero; when it fails, the test goes on without a
    // socket.
    const bool haveSocket = socketPath.size() < sizeof(address.sun_path);
    if (haveSocket) {
        std::strcpy(address.sun_path, socketPath.c_str());
        ::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    }
    const quint64 mine =
        FileTree::allocated(tree.at("tmp/mine")) + FileTree::allocated(tree.at("tmp/my-folder/inside"));
    WalkCalls calls; // CI runs as root: another user's entries come from a fake owner
    // An owner other than the effective user, given only to these two names; the entries on disk
    // keep their real owner.
    calls.changeStatus = [](const char* name, EntryStatus& status) {
        if (std::strcmp(name, "theirs") == 0 || std::strcmp(name, "their-folder") == 0)
            status.owner = ::geteuid() + 4242;
    };
    const Cleaned cleaned = clean(zoneAt(tree, "tmp", CleaningTargetKind::temporaryFiles), calls);
    ::close(socketFd);
    std::set<std::string> left = {"theirs", "their-folder", "pipe"};
    if (haveSocket)
        left.insert("socket");
    EXPECT_EQ(namesIn(tree.at("tmp")), left); // no staging folder left behind either
    EXPECT_EQ(namesIn(tree.at("tmp/their-folder")), std::set<std::string>{"inside"});
    // The link goes although its target does not exist: it is judged as an entry of its own and
    // frees no bytes.
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed),
              (std::set<std::string>{tree.at("tmp/mine"), tree.at("tmp/my-folder"), tree.at("tmp/my-link")}));
    EXPECT_EQ(cleaned.result.deleted, 3);
    EXPECT_EQ(cleaned.result.failed, 0);
    EXPECT_EQ(cleaned.result.freedBytes, mine);
    // The fraction reaches 1 even when items stay.
    EXPECT_DOUBLE_EQ(cleaned.reports.back().fraction, 1.0);
}

// A folder of the user's in a shared temporary folder may be a running program's: only the links and the regular
// files nobody holds open go, at any depth, then the folders left empty; what stays says so. Without the process
// table every file and folder stays.
TEST(CleaningZoneCleaner, InASharedTemporaryFolderWhatProgramsUseStaysAtAnyDepth) {
    // leftInSession and leftInLinks are the names expected after the run, and keptAs is the reason
    // reported for the two items that stay.
    struct Case {
        const char* processTable;
        std::set<std::string> leftInSession;
        std::set<std::string> leftInLinks;
        CleaningItemOutcome keptAs;
    };
    // With /proc readable, loose, the nested folders and links are removed, while the socket, the
    // pipe, the open file and the other user's folder stay. With a table that does not exist,
    // session keeps all seven names, including the link inside links.
    const Case cases[] = {
        {"/proc", {"agent.sock", "fifo", "held", "theirs"}, {}, CleaningItemOutcome::keptInUse},
        {"/nonexistent-process-table",
         {"agent.sock", "fifo", "held", "links", "loose", "nested", "theirs"},
         {"link"},
         CleaningItemOutcome::keptUnverified},
    };
    for (const Case& c : cases) {
        FileTree tree = FileTree::inHome();
        tree.folder("tmp", 01777);
        tree.folder("tmp/session");
        tree.file("tmp/session/loose", 6000);
        tree.file("tmp/session/held", 6000);
        tree.fifo("tmp/session/fifo");
        tree.folder("tmp/session/nested");
        tree.folder("tmp/session/nested/empty");
        tree.file("tmp/session/nested/deeper", 6000);
        tree.folder("tmp/session/links");
        tree.symlink("/nowhere", "tmp/session/links/link");
        tree.folder("tmp/session/theirs");
        tree.file("tmp/session/theirs/file", 6000);
        tree.file("tmp/held-on-top", 6000);
        // A link at the top goes in both cases, which makes the single deletion counted below.
        tree.symlink(tree.at("tmp/session"), "tmp/link-on-top");
        const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = tree.at("tmp/session/agent.sock");
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        std::strcpy(address.sun_path, socketPath.c_str());
        ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        // Held by this very process, so its own entry in /proc is what must give the two files
        // away.
        const int heldFd = ::open(tree.at("tmp/session/held").c_str(), O_RDONLY);
        const int heldOnTopFd = ::open(tree.at("tmp/held-on-top").c_str(), O_RDONLY);
        WalkCalls calls;
        calls.changeStatus = [](const char* name, EntryStatus& status) {
            if (std::strcmp(name, "theirs") == 0)
                status.owner = ::geteuid() + 4242;
        };
        const CleaningTarget zone = zoneAt(tree, "tmp", CleaningTargetKind::temporaryFiles);
        std::vector<Report> reports;
        const CleaningZoneResult result =
            CleaningZoneCleaner(calls, c.processTable)
                .clean(zone, [&](const QString& path, CleaningItemOutcome outcome, double) {
                    reports.push_back({QFile::encodeName(path).toStdString(), outcome, 0});
                });
        ::close(heldFd);
        ::close(heldOnTopFd);
        ::close(socketFd);
        EXPECT_EQ(namesIn(tree.at("tmp/session")), c.leftInSession) << c.processTable;
        EXPECT_EQ(namesIn(tree.at("tmp")), (std::set<std::string>{"held-on-top", "session"})) << c.processTable;
        // With /proc the folder links is gone by now, and namesIn is expected to give nothing for
        // it.
        EXPECT_EQ(namesIn(tree.at("tmp/session/links")), c.leftInLinks) << c.processTable;
        EXPECT_EQ(namesIn(tree.at("tmp/session/theirs")), std::set<std::string>{"file"}) << c.processTable;
        EXPECT_EQ(result.failed, 0) << c.processTable;
        EXPECT_EQ(result.deleted, 1) << c.processTable; // the link on top
        const Cleaned cleaned{result, reports};
        // session has a socket, a pipe and another user's folder in it too, yet with /proc only
        // the open file is told as the reason.
        EXPECT_EQ(cleaned.paths(c.keptAs), (std::set<std::string>{tree.at("tmp/held-on-top"), tree.at("tmp/session")}))
            << c.processTable;
        EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed), std::set<std::string>{tree.at("tmp/link-on-top")})
            << c.processTable;
    }
}

// An item of a shared folder that stays says why: for what is in use, or may be when the process table cannot be
// read; for a pipe or a socket in it; for another user's entries in it. Of several, in use is told first.
TEST(CleaningZoneCleaner, AnItemThatStaysInASharedFolderSaysWhy) {
    for (const char* processTable : {"/proc", "/nonexistent-process-table"}) {
        const bool known = std::string_view(processTable) == "/proc";
        FileTree tree = FileTree::inHome();
        tree.folder("tmp", 01777);
        tree.file("tmp/held", 100);
        tree.folder("tmp/with-held");
        tree.file("tmp/with-held/file", 100);
        // The pipe gives with-held a second reason to stay, and the open file must be the one
        // told.
        tree.fifo("tmp/with-held/fifo");
        tree.folder("tmp/with-fifo");
        tree.fifo("tmp/with-fifo/fifo");
        tree.folder("tmp/with-socket");
        tree.folder("tmp/with-theirs");
        tree.file("tmp/with-theirs/theirs", 100);
        // Nothing keeps this one, so it shows that the other folders stay for what is in them.
        tree.folder("tmp/with-loose");
        tree.file("tmp/with-loose/loose", 100);
        const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = tree.at("tmp/with-socket/s");
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        std::strcpy(address.sun_path, socketPath.c_str());
        ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        const int heldFd = ::open(tree.at("tmp/held").c_str(), O_RDONLY);
        const int heldInsideFd = ::open(tree.at("tmp/with-held/file").c_str(), O_RDONLY);
        WalkCalls calls;
        calls.changeStatus = [](const char* name, EntryStatus& status) {
            if (std::strcmp(name, "theirs") == 0)
                status.owner = ::geteuid() + 4242;
        };
        std::vector<Report> reports;
        const CleaningZoneResult result =
            CleaningZoneCleaner(calls, processTable)
                .clean(zoneAt(tree, "tmp", CleaningTargetKind::temporaryFiles),
                       [&](const QString& path, CleaningItemOutcome outcome, double) {
                           reports.push_back({QFile::encodeName(path).toStdString(), outcome, 0});
                       });
        // The descriptors are closed only after the cleaning, or nothing would be in use while it
        // looks.
        for (const int fd : {socketFd, heldFd, heldInsideFd})
            ::close(fd);
        const Cleaned cleaned{result, reports};
        if (!known) {
            // Any file or folder may be in use: each item stays whole, and says so.
            EXPECT_EQ(
                cleaned.paths(CleaningItemOutcome::keptUnverified),
                paths(tree, "tmp", {"held", "with-held", "with-fifo", "with-socket", "with-theirs", "with-loose"}));
            EXPECT_EQ(cleaned.reports.size(), 6u);
            continue;
        }
        EXPECT_EQ(cleaned.paths(CleaningItemOutcome::keptInUse),
                  (std::set<std::string>{tree.at("tmp/held"), tree.at("tmp/with-held")}));
        EXPECT_EQ(cleaned.paths(CleaningItemOutcome::keptSpecialFile),
                  (std::set<std::string>{tree.at("tmp/with-fifo"), tree.at("tmp/with-socket")}));
        EXPECT_EQ(cleaned.paths(CleaningItemOutcome::keptOthersEntries),
                  std::set<std::string>{tree.at("tmp/with-theirs")});
        EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed), std::set<std::string>{tree.at("tmp/with-loose")});
    }
}

// Something a running program uses, from before a cleaning until after it.
class InUse {
public:
    // Virtual because the tests hold these through unique_ptr<InUse>, and destroying one is what
    // ends the use.
    virtual ~InUse() = default;
    int error() const { return m_error; } // 0 once it is in use
    // Refused for lack of rights or absent from the kernel means the case is left out here; an
    // error other than these fails the test.
    virtual bool unsupported() const { return m_error == EPERM || m_error == ENOSYS; }

protected:
    int m_error = 0;
};

// A file mapped in this process's memory, its descriptor closed at once.
class Mapping : public InUse {
public:
    // The mapping outlives the descriptor, so no entry in the process's descriptor list leads to
    // the file; only the memory map does. The error is saved before close() can change errno.
    explicit Mapping(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR);
        m_address = fd < 0 ? MAP_FAILED : ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        m_error = m_address == MAP_FAILED ? errno : 0;
        if (fd >= 0)
            ::close(fd);
    }
    ~Mapping() override {
        if (m_address != MAP_FAILED)
            ::munmap(m_address, m_length);
    }

private:
    // Half of the 8192 bytes the test writes, so the mapping lies inside the file.
    size_t m_length = 4096;
    void* m_address = MAP_FAILED;
};

// A watching descriptor of this process: what it watches has no descriptor leading to it.
class Watcher : public InUse {
public:
    // Takes over the descriptor, which may be -1 when creating it failed; the subclass then
    // records the error.
    explicit Watcher(int fd) : m_fd(fd) {}
    ~Watcher() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }

protected:
    int m_fd = -1;
};

// A file or a folder this process watches for changes (inotify).
class Watch : public Watcher {
public:
    // The base class gets the descriptor first. If creating it failed, || stops before the watch
    // is added, so errno still tells why.
    explicit Watch(const std::string& path) : Watcher(::inotify_init1(IN_CLOEXEC)) {
        m_error =
            m_fd < 0 || ::inotify_add_watch(m_fd, path.c_str(), IN_MODIFY | IN_DELETE_SELF | IN_CREATE) < 0 ? errno : 0;
    }
};

// A file or a folder under a fanotify mark of this process (root only on most kernels).
class Mark : public Watcher {
public:
    // Marks the file or folder itself, not its mount, since no mount flag is given.
    explicit Mark(const std::string& path) : Watcher(::fanotify_init(FAN_CLASS_NOTIF, O_RDONLY | O_CLOEXEC)) {
        m_error = m_fd < 0 || ::fanotify_mark(m_fd, FAN_MARK_ADD, FAN_MODIFY, AT_FDCWD, path.c_str()) != 0 ? errno : 0;
    }
};

// A file attached to a loop device, as a disk image is: the kernel holds it, no process does.
class LoopBacking : public InUse {
public:
    explicit LoopBacking(const std::string& path) : m_device(path) { m_error = m_device.error(); }
    // The device itself says whether it can be had here, in place of the two error codes the base
    // class looks at.
    bool unsupported() const override { return m_device.unavailable(); }

private:
    LoopDevice m_device;
};

// A helper (a thread of this process, or a child process) says through one pipe that it has started using what it
// uses, and keeps using it until the other pipe closes.
class Helper : public InUse {
protected:
    // m_ready carries one int from the helper to its owner; m_release carries nothing and tells
    // the helper to stop by reaching its end.
    Helper() {
        if (::pipe2(m_ready, O_CLOEXEC) != 0 || ::pipe2(m_release, O_CLOEXEC) != 0)
            m_error = errno;
    }
    // Runs after the subclass destructor, so the helper has already been joined or reaped when its
    // pipes close.
    ~Helper() override {
        for (const int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    // In the helper, with only calls a forked child may make.
    void signalAndWait(int error) {
        [[maybe_unused]] const ssize_t written = ::write(m_ready[1], &error, sizeof error);
        char ignored = 0;
        // The read blocks while a write end is open and gives 0 when the last is closed; only an
        // interrupted call is tried again.
        while (::read(m_release[0], &ignored, 1) < 0 && errno == EINTR) {
        }
    }
    // Blocks until the helper has reported, so the constructor returns with the use in place. A
    // read that is not a whole int counts as EIO.
    void waitUntilReady() {
        int error = 0;
        m_error = ::read(m_ready[0], &error, sizeof error) == ssize_t(sizeof error) ? error : EIO;
    }
    void release() {
        ::close(m_release[1]);
        // -1 keeps the destructor from closing the same number twice, by then perhaps another
        // file's.
        m_release[1] = -1;
    }

    int m_ready[2] = {-1, -1};
    int m_release[2] = {-1, -1};
};

// A thread that first takes a descriptor table or folders of its own (`unshareFlags`), then opens a file or enters
// a folder there.
class ThreadOfItsOwn : public Helper {
public:
    ThreadOfItsOwn(int unshareFlags, const std::string& path) {
        m_thread = std::thread([this, unshareFlags, path] {
            // unshare() gives this thread alone a copy: with CLONE_FILES a file opened here is
            // missing from the process's main descriptor table, with CLONE_FS the change of folder
            // leaves the rest of the process where it was.
            if (::unshare(unshareFlags) != 0) {
                signalAndWait(errno);
                return;
            }
            // Its own table holds copies of the pipes: the end this thread waits on must be the last writer.
            if (unshareFlags & CLONE_FILES)
                ::close(m_release[1]);
            // One variable serves both calls: a descriptor or the 0 of chdir, and only a negative
            // value means failure. The descriptor stays open until the thread ends and its table
            // with it.
            const int fd = (unshareFlags & CLONE_FILES) ? ::open(path.c_str(), O_RDONLY) : ::chdir(path.c_str());
            signalAndWait(fd < 0 ? errno : 0);
        });
        waitUntilReady();
    }
    ~ThreadOfItsOwn() override {
        // Release first: the thread waits on that pipe, and join() would never return otherwise.
        release();
        m_thread.join();
    }

private:
    std::thread m_thread;
};

// A child process whose working folder, or root folder, is the folder.
class ChildIn : public Helper {
public:
    ChildIn(const std::string& folder, bool asRoot) {
        // Taken before the fork, because the child may call only async-signal-safe functions until
        // it exits.
        const char* path = folder.c_str();
        m_child = ::fork();
        if (m_child == 0) {
            ::close(m_release[1]);
            // chroot needs a privilege; without it the child sends EPERM and the case is left out
            // as unsupported.
            const int done = asRoot ? ::chroot(path) : ::chdir(path);
            // The child closed its own copy of the writing end above, so closing the parent's ends
            // this wait. It then leaves by _exit, which skips the destructors and exit handlers
            // copied from the parent.
            signalAndWait(done == 0 ? 0 : errno);
            ::_exit(0);
        }
        if (m_child < 0)
            m_error = errno;
        else
            waitUntilReady();
    }
    ~ChildIn() override {
        release();
        // Collects the child so no zombie stays; a failed fork left -1, which would make waitpid
        // wait for any child.
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }

private:
    pid_t m_child = -1;
};

// Each way a running program uses a file or a folder deep in a shared temporary folder: what it uses stays, with
// the folders above it, which are still emptied of the rest; the top-level item says it stayed, and only what went
// counts as freed.
TEST(CleaningZoneCleaner, WhatARunningProgramUsesInASharedFolderStaysWithTheFoldersAboveIt) {
    struct Case {
        const char* use;
        bool folder;
        // Starts the use on a path that exists already and returns its owner; the use ends when
        // the owner is destroyed.
        std::function<std::unique_ptr<InUse>(const std::string& path)> start;
    };
    const Case cases[] = {
        {"mapped, descriptor closed", false, [](const std::string& path) { return std::make_unique<Mapping>(path); }},
        {"open in a thread with a descriptor table of its own", false,
         [](const std::string& path) { return std::make_unique<ThreadOfItsOwn>(CLONE_FILES, path); }},
        {"working folder of a thread with folders of its own", true,
         [](const std::string& path) { return std::make_unique<ThreadOfItsOwn>(CLONE_FS, path); }},
        {"working folder of a process", true,
         [](const std::string& path) { return std::make_unique<ChildIn>(path, false); }},
        {"root folder of a process", true,
         [](const std::string& path) { return std::make_unique<ChildIn>(path, true); }},
        {"watched file", false, [](const std::string& path) { return std::make_unique<Watch>(path); }},
        {"watched folder", true, [](const std::string& path) { return std::make_unique<Watch>(path); }},
        {"marked file", false, [](const std::string& path) { return std::make_unique<Mark>(path); }},
        {"marked folder", true, [](const std::string& path) { return std::make_unique<Mark>(path); }},
        {"backing file of a loop device", false,
         [](const std::string& path) { return std::make_unique<LoopBacking>(path); }},
    };
    for (const Case& c : cases) {
        FileTree tree = FileTree::inHome();
        tree.folder("tmp", 01777);
        tree.folder("tmp/app");
        tree.file("tmp/app/loose", 6000);
        tree.folder("tmp/app/inner");
        tree.file("tmp/app/inner/other", 6000);
        if (c.folder)
            tree.folder("tmp/app/inner/used");
        else
            tree.file("tmp/app/inner/used", 8192);
        tree.file("tmp/stale", 6000);
        // used is missing from this sum because it stays; loose and other count although their
        // item app stays.
        const quint64 gone = FileTree::allocated(tree.at("tmp/app/loose")) +
                             FileTree::allocated(tree.at("tmp/app/inner/other")) +
                             FileTree::allocated(tree.at("tmp/stale"));
        // Started once the tree is complete and declared after it, so the use ends before the tree
        // is destroyed.
        const std::unique_ptr<InUse> use = c.start(tree.at("tmp/app/inner/used"));
        // A refusal depends on the machine, so it is printed and the next case runs; the test does
        // not fail or stop.
        if (use->unsupported()) {
            std::printf("not here (%s): %s\n", std::strerror(use->error()), c.use);
            continue;
        }
        ASSERT_EQ(use->error(), 0) << c.use << ": " << std::strerror(use->error());
        const Cleaned cleaned = clean(zoneAt(tree, "tmp", CleaningTargetKind::temporaryFiles));
        EXPECT_EQ(namesIn(tree.at("tmp")), std::set<std::string>{"app"}) << c.use;
        EXPECT_EQ(namesIn(tree.at("tmp/app")), std::set<std::string>{"inner"}) << c.use;
        EXPECT_EQ(namesIn(tree.at("tmp/app/inner")), std::set<std::string>{"used"}) << c.use;
        EXPECT_EQ(cleaned.paths(CleaningItemOutcome::keptInUse), std::set<std::string>{tree.at("tmp/app")}) << c.use;
        EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed), std::set<std::string>{tree.at("tmp/stale")}) << c.use;
        // Only stale went as an item; the two files inside app show in the freed bytes alone.
        EXPECT_EQ(cleaned.result.deleted, 1) << c.use;
        EXPECT_EQ(cleaned.result.failed, 0) << c.use;
        EXPECT_EQ(cleaned.result.freedBytes, gone) << c.use;
    }
}

// A watch names its file by the device of its file system, which on a btrfs subvolume is not the one a status call
// shows. A process table laid out like /proc gives the watches of a process, and the cleaner's own mount table
// gives the zone's mount that other device, as a subvolume's mount does.
TEST(CleaningZoneCleaner, WhatIsWatchedStaysWhenTheFileSystemNamesItByAnotherDevice) {
    FileTree tree = FileTree::inHome();
    tree.folder("tmp", 01777);
    tree.folder("tmp/app");
    tree.written("tmp/app/f_watched", "x");
    tree.folder("tmp/app/d_watched");
    tree.written("tmp/app/loose", "x");
    tree.written("tmp/stale", "x");
    // The real status gives the mount id, which the mount table below needs to speak of the zone's
    // own mount.
    EntryStatus zone;
    ASSERT_EQ(FileSystemCalls::system().status(AT_FDCWD, tree.at("tmp").c_str(), zone), 0);
    ASSERT_NE(zone.mountId, 0u) << "the kernel tells no mount id";
    // Picks 0:999, or 0:998 if the zone really has that device, so the made-up device always
    // differs from the one a status call shows.
    const dev_t fileSystem = zone.device == makedev(0, 999) ? makedev(0, 998) : makedev(0, 999);
    std::string watches = "pos:\t0\nflags:\t02000000\nmnt_id:\t17\nino:\t2054\n";
    for (const char* name : {"f_watched", "d_watched"}) {
        EntryStatus watched;
        FileSystemCalls::system().status(AT_FDCWD, tree.at(std::string("tmp/app/") + name).c_str(), watched);
        char line[160];
        // sdev packs the device as the kernel prints it, major shifted left by 20 bits with the
        // minor below: 0:999 becomes 3e7 in hexadecimal. The inode is in hexadecimal too.
        std::snprintf(line, sizeof line, "inotify wd:1 ino:%llx sdev:%x mask:2 ignored_mask:0\n",
                      static_cast<unsigned long long>(watched.inode), (major(fileSystem) << 20) | minor(fileSystem));
        watches += line;
    }
    // Process 4242 has descriptor 9, an inotify link in fd, and its watches in fdinfo under the
    // same number.
    tree.folder("proc");
    tree.folder("proc/4242");
    tree.folder("proc/4242/fd");
    tree.folder("proc/4242/fdinfo");
    tree.symlink("anon_inode:inotify", "proc/4242/fd/9");
    tree.written("proc/4242/fdinfo/9", watches);
    tree.folder("proc/self");
    // The first field is the mount id and the third the device. The match goes from the zone's
    // mount id to the made-up device here, and from there to the sdev of the watches; without this
    // line the two devices would have nothing in common.
    tree.written("proc/self/mountinfo", std::to_string(zone.mountId) + " 1 " + std::to_string(major(fileSystem)) + ":" +
                                            std::to_string(minor(fileSystem)) +
                                            " /subvolume / rw,relatime - btrfs /dev/loop0 rw,subvolid=256\n");
    std::vector<Report> reports;
    const CleaningZoneResult result =
        CleaningZoneCleaner(FileSystemCalls::system(), tree.at("proc"))
            .clean(zoneAt(tree, "tmp", CleaningTargetKind::temporaryFiles),
                   [&](const QString& path, CleaningItemOutcome outcome, double) {
                       reports.push_back({QFile::encodeName(path).toStdString(), outcome, 0});
                   });
    // loose went from the same folder, so app was entered and the watches kept just these two.
    EXPECT_EQ(namesIn(tree.at("tmp/app")), (std::set<std::string>{"d_watched", "f_watched"}));
    const Cleaned cleaned{result, reports};
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::keptInUse), std::set<std::string>{tree.at("tmp/app")});
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed), std::set<std::string>{tree.at("tmp/stale")});
}

// An entry with several reasons to stay gives its item the first of them in this order: in use, processes
// unreadable, a pipe (socket, device), another user's. A pipe is held open here without a writer, as a reader
// that has not read yet holds one.
TEST(CleaningZoneCleaner, OfSeveralReasonsAnEntryHasToStayTheFirstIsTold) {
    enum class Kind { file, fifo, link };
    // outcome is what a readable /proc should give. Being held, being a pipe and being another
    // user's meet in pairs, and their-held-fifo has all three at once: it must be told as in use.
    const struct {
        const char* item;
        Kind kind;
        bool theirs;
        bool held;
        CleaningItemOutcome outcome;
    } cases[] = {
        {"my-file", Kind::file, false, false, CleaningItemOutcome::removed},
        {"my-held-file", Kind::file, false, true, CleaningItemOutcome::keptInUse},
        {"my-fifo", Kind::fifo, false, false, CleaningItemOutcome::keptSpecialFile},
        {"my-held-fifo", Kind::fifo, false, true, CleaningItemOutcome::keptInUse},
        {"their-file", Kind::file, true, false, CleaningItemOutcome::keptOthersEntries},
        {"their-held-file", Kind::file, true, true, CleaningItemOutcome::keptInUse},
        {"their-fifo", Kind::fifo, true, false, CleaningItemOutcome::keptSpecialFile},
        {"their-held-fifo", Kind::fifo, true, true, CleaningItemOutcome::keptInUse},
        {"their-link", Kind::link, true, false, CleaningItemOutcome::keptOthersEntries},
    };
    for (const char* processTable : {"/proc", "/nonexistent-process-table"}) {
        const bool known = std::string_view(processTable) == "/proc";
        FileTree tree = FileTree::inHome();
        tree.folder("tmp", 01777);
        std::vector<int> heldFds;
        for (const auto& c : cases) {
            const std::string item = std::string("tmp/") + c.item;
            // The last name decides the owner: the hook below looks for names ending in theirs,
            // which no item name does.
            const std::string entry = item + (c.theirs ? "/theirs" : "/mine");
            tree.folder(item);
            if (c.kind == Kind::file)
                tree.written(entry, "x");
            else if (c.kind == Kind::fifo)
                tree.fifo(entry);
            else
                tree.symlink("/nowhere", entry);
            // O_NONBLOCK is needed for the pipes: a read-only open without a writer would
            // otherwise wait for one.
            if (c.held)
                heldFds.push_back(::open(tree.at(entry).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        }
        WalkCalls calls; // CI runs as root: another user's entries come from a fake owner
        calls.changeStatus = [](const char* name, EntryStatus& status) {
            if (std::string_view(name).ends_with("theirs"))
                status.owner = ::geteuid() + 4242;
        };
        std::vector<Report> reports;
        CleaningZoneCleaner(calls, processTable)
            .clean(zoneAt(tree, "tmp", CleaningTargetKind::temporaryFiles),
                   [&](const QString& path, CleaningItemOutcome outcome, double) {
                       reports.push_back({QFile::encodeName(path).toStdString(), outcome, 0});
                   });
        for (const int fd : heldFds)
            ::close(fd);
        // One report for each item, so an entry inside that stays does not add a report of its
        // own.
        ASSERT_EQ(reports.size(), std::size(cases)) << processTable;
        for (const Report& report : reports) {
            const std::string item = report.path.substr(report.path.rfind('/') + 1);
            // Looked up by name, since the order in which a folder lists its entries is not fixed.
            const auto found =
                std::find_if(std::begin(cases), std::end(cases), [&](const auto& c) { return item == c.item; });
            ASSERT_NE(found, std::end(cases)) << report.path;
            // Without the process table each item may be in use, and stays whole.
            EXPECT_EQ(report.outcome, known ? found->outcome : CleaningItemOutcome::keptUnverified)
                << item << " " << processTable;
        }
    }
}

TEST(CleaningZoneCleaner, AStopEndsTheRunBetweenTwoEntries) {
    // Both an ordinary zone and a shared temporary folder must obey the stop.
    for (const CleaningTargetKind kind : {CleaningTargetKind::userCaches, CleaningTargetKind::temporaryFiles}) {
        FileTree tree = FileTree::inHome();
        tree.folder("zone", kind == CleaningTargetKind::temporaryFiles ? 01777 : 0755);
        for (int i = 0; i < 10; ++i) {
            tree.folder("zone/folder" + std::to_string(i));
            tree.file("zone/folder" + std::to_string(i) + "/file", 100);
        }
        std::stop_source stop;
        WalkCalls calls;
        // The stop is asked for as the first removal begins. That one may still finish, so at
        // least 9 of the 10 folders stay and at most 1 item counts as deleted.
        calls.beforeRemove = [&](const char*) { stop.request_stop(); };
        const CleaningZoneResult result = CleaningZoneCleaner(calls).clean(
            zoneAt(tree, "zone", kind), [](auto&&...) {}, stop.get_token());
        EXPECT_GE(namesIn(tree.at("zone")).size(), 9u) << int(kind);
        EXPECT_LE(result.deleted, 1) << int(kind);
    }
}

TEST(CleaningZoneCleaner, TheTrashLosesItsItemsAndTheirDescriptionsAndKeepsItsFolders) {
    FileTree tree = FileTree::inHome();
    tree.folder("Trash");
    tree.folder("Trash/files");
    tree.folder("Trash/info");
    tree.file("Trash/files/report.pdf", 9000);
    tree.file("Trash/info/report.pdf.trashinfo", 100);
    // Lies beside files and info, not in them, so it is not an item and stays.
    tree.file("Trash/directorysizes", 10);
    const Cleaned cleaned = clean(zoneAt(tree, "Trash", CleaningTargetKind::trash));
    EXPECT_EQ(namesIn(tree.at("Trash")), (std::set<std::string>{"directorysizes", "files", "info"}));
    EXPECT_TRUE(namesIn(tree.at("Trash/files")).empty());
    EXPECT_TRUE(namesIn(tree.at("Trash/info")).empty());
    // The item and its description count as one each.
    EXPECT_EQ(cleaned.result.deleted, 2);
    EXPECT_EQ(cleaned.paths(CleaningItemOutcome::removed),
              (std::set<std::string>{tree.at("Trash/files/report.pdf"), tree.at("Trash/info/report.pdf.trashinfo")}));
}

// What is mounted over the Trash's files/ or info/ (a bind mount of a folder elsewhere) is not the Trash.
TEST(CleaningZoneCleaner, ATrashFolderMountedFromElsewhereIsLeftAlone) {
    // The faked mount comes first, so it has been checked before a machine that refuses bind
    // mounts skips the rest.
    for (const bool realMount : {false, true}) {
        FileTree tree = FileTree::inHome();
        tree.folder("elsewhere");
        tree.file("elsewhere/precious", 9000);
        tree.folder("Trash");
        tree.folder("Trash/files");
        tree.folder("Trash/info");
        // Under the real mount this file is hidden, so it can be checked only once the mount is
        // gone.
        tree.file("Trash/files/precious", 9000);
        tree.file("Trash/info/precious.trashinfo", 100);
        WalkCalls calls;
        if (realMount) {
            if (::mount(tree.at("elsewhere").c_str(), tree.at("Trash/files").c_str(), nullptr, MS_BIND, nullptr) != 0)
                GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
        } else {
            // A different mount id is the only sign given; the name arrives here as a path, so its
            // end is compared.
            calls.changeStatus = [](const char* name, EntryStatus& status) {
                if (std::string_view(name).ends_with("/Trash/files"))
                    status.mountId += 1000;
            };
        }
        const quint64 description = FileTree::allocated(tree.at("Trash/info/precious.trashinfo"));
        const CleaningTarget zone = zoneAt(tree, "Trash", CleaningTargetKind::trash);
        // Measured before the cleaning and with the same calls: files is left out there too, which
        // leaves the description alone.
        const quint64 measured = CleaningZones::measure(zone, calls);
        clean(zone, calls);
        if (realMount)
            ::umount2(tree.at("Trash/files").c_str(), MNT_DETACH);
        EXPECT_TRUE(FileTree::exists(tree.at("elsewhere/precious"))) << realMount;
        EXPECT_TRUE(FileTree::exists(tree.at("Trash/files/precious"))) << realMount;
        EXPECT_TRUE(namesIn(tree.at("Trash/info")).empty()) << realMount;
        EXPECT_EQ(measured, description) << realMount;
    }
}

TEST(CleaningZoneCleaner, AZoneWithNothingToRemoveReportsOnceAndTouchesNothing) {
    FileTree tree = FileTree::inHome();
    tree.folder("empty");
    tree.folder("real");
    tree.file("real/kept", 100);
    tree.symlink(tree.at("real"), "link-to-real");
    // An empty folder, a name that does not exist and a link in place of the zone end alike: one
    // report on the zone's own path, with outcome none and the fraction at 1. The link is not
    // followed, so real/kept stays.
    for (const char* relative : {"empty", "missing", "link-to-real"}) {
        const Cleaned cleaned = clean(zoneAt(tree, relative));
        ASSERT_EQ(cleaned.reports.size(), 1u) << relative;
        EXPECT_EQ(cleaned.reports[0].path, tree.at(relative));
        EXPECT_EQ(cleaned.reports[0].outcome, CleaningItemOutcome::none);
        EXPECT_DOUBLE_EQ(cleaned.reports[0].fraction, 1.0);
        EXPECT_EQ(cleaned.result.deleted + cleaned.result.failed, 0);
    }
    EXPECT_TRUE(FileTree::exists(tree.at("real/kept")));
}

TEST(CleaningZoneCleaner, AZoneOutsideTheTestsOwnFolderIsNeverTouched) {
    QTemporaryDir outside; // the machine's temporary folder: refused to every test
    ASSERT_TRUE(outside.isValid());
    QFile file(outside.filePath(QStringLiteral("survivor")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const CleaningTarget zone{CleaningTargetKind::temporaryFiles, QStringLiteral("Zone"), outside.path(), {}, 1};
    // The refusal looks the same as a zone with nothing in it: one report with outcome none.
    const Cleaned cleaned = clean(zone);
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("survivor"))));
    ASSERT_EQ(cleaned.reports.size(), 1u);
    EXPECT_EQ(cleaned.reports[0].outcome, CleaningItemOutcome::none);
}

} // namespace
