#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

// The files and folders that running processes use, read from the process table (/proc): what each thread holds
// open (a thread may have a descriptor table of its own), what each process has mapped in memory (a mapped file
// stays in use once its descriptor is closed), what it watches for changes (an inotify watch or a fanotify mark
// holds a file or a folder without a descriptor of its own), and each thread's working and root folders; and the
// backing files of loop devices, which the kernel itself holds (/sys). A process, or a thread, whose tables this
// user may not read adds nothing.
class HeldFiles {
public:
    // Whether a thread shares its process's descriptor table; false whenever that cannot be told, so the thread's
    // own table is read.
    using SharesTable = std::function<bool(pid_t process, pid_t thread)>;
    // The kernel's own answer (kcmp), for the live process table.
    static bool kernelSharesTable(pid_t process, pid_t thread);

    // Empty when the process table itself cannot be read: then nobody can tell which files are in use. A thread's
    // descriptor table is read only when `sharesTable` does not say it is its process's: threads almost always
    // share one, and reading it once per thread costs threads x descriptors. The mount table is this process's
    // own (<processTable>/self/mountinfo), read once; the loop devices are those of <systemFolder>/block.
    static std::optional<HeldFiles> read(const std::string& processTable = "/proc",
                                         const SharesTable& sharesTable = kernelSharesTable,
                                         const std::string& systemFolder = "/sys");

    // Whether the file a status call shows with this device and inode, found on the mount `mountId` (0 when
    // unknown), is held. Watches and maps name a file by the device of its file system, which on a btrfs
    // subvolume or an overlay is not the one the status call shows: the mount tells that device.
    bool contains(dev_t device, ino_t inode, std::uint64_t mountId = 0) const;

    struct MappedFile {
        dev_t device = 0;
        ino_t inode = 0;
        std::string path; // as the kernel writes it, in the process's own root; may end in " (deleted)"
    };
    // The files a process's memory map (the text of /proc/<pid>/maps) maps, one per line that maps a file.
    static std::vector<MappedFile> mappedFiles(std::string_view maps);

    // The files and folders an inotify or fanotify descriptor watches, from the text of its
    // /proc/<pid>/fdinfo/<fd>, each with the device of its file system.
    static std::vector<std::pair<dev_t, ino_t>> watchedFiles(std::string_view fdinfo);

    // The device of each mount's file system, by mount id, from the text of a /proc/<pid>/mountinfo.
    static std::map<std::uint64_t, dev_t> fileSystemDevices(std::string_view mountinfo);

    // The path of a loop device's backing file, from the text of its /sys/block/loop<n>/loop/backing_file, as the
    // kernel writes it in this process's root (it ends in " (deleted)" once the file is removed); none when it is
    // not an absolute path (a file out of this process's reach).
    static std::optional<std::string> loopBackingFile(std::string_view text);

private:
    class Reader;

    void addLoopBackingFiles(const std::string& systemFolder);

    std::set<std::pair<dev_t, ino_t>> m_files;
    std::map<std::uint64_t, dev_t> m_fileSystemDevices; // by mount id
};
