#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

// The files and folders that running processes use, read from the process table (/proc): what each thread holds
// open (a thread may have a descriptor table of its own), what each process has mapped in memory (a mapped file
// stays in use once its descriptor is closed), what it watches for changes (an inotify watch holds a file or a
// folder without a descriptor of its own), and each thread's working and root folders. A process, or a thread,
// whose tables this user may not read adds nothing.
class HeldFiles {
public:
    // Whether a thread shares its process's descriptor table; false whenever that cannot be told, so the thread's
    // own table is read.
    using SharesTable = std::function<bool(pid_t process, pid_t thread)>;
    // The kernel's own answer (kcmp), for the live process table.
    static bool kernelSharesTable(pid_t process, pid_t thread);

    // Empty when the process table itself cannot be read: then nobody can tell which files are in use. A thread's
    // descriptor table is read only when `sharesTable` does not say it is its process's: threads almost always
    // share one, and reading it once per thread costs threads x descriptors.
    static std::optional<HeldFiles> read(const std::string& processTable = "/proc",
                                         const SharesTable& sharesTable = kernelSharesTable);

    bool contains(dev_t device, ino_t inode) const { return m_files.count({device, inode}) != 0; }

    struct MappedFile {
        dev_t device = 0;
        ino_t inode = 0;
        std::string path; // as the kernel writes it, in the process's own root; may end in " (deleted)"
    };
    // The files a process's memory map (the text of /proc/<pid>/maps) maps, one per line that maps a file.
    static std::vector<MappedFile> mappedFiles(std::string_view maps);

    // The files and folders an inotify descriptor watches, from the text of its /proc/<pid>/fdinfo/<fd>.
    static std::vector<std::pair<dev_t, ino_t>> watchedFiles(std::string_view fdinfo);

private:
    class Reader;

    std::set<std::pair<dev_t, ino_t>> m_files;
};
