#include "platform/HeldFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr size_t mapsReadSize = 64 * 1024;

bool isNumber(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    }
    return true;
}

// Calls `visit` with the open folder and the name of each of its entries that `wanted` accepts; a folder that cannot
// be opened has none.
template <typename Wanted, typename Visit>
void forEachEntry(int parentFd, const char* folder, const Wanted& wanted, const Visit& visit) {
    const int fd = ::openat(parentFd, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* stream = ::fdopendir(fd);
    if (!stream) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(stream)) {
        if (wanted(entry->d_name))
            visit(fd, entry->d_name);
    }
    ::closedir(stream);
}

// Each numbered entry: process, thread or descriptor numbers.
template <typename Visit> void forEachNumbered(int parentFd, const char* folder, const Visit& visit) {
    forEachEntry(parentFd, folder, isNumber, visit);
}

std::string readWhole(int parentFd, const char* name) {
    std::string text;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    for (;;) {
        const size_t used = text.size();
        text.resize(used + mapsReadSize);
        const ssize_t count = ::read(fd, text.data() + used, mapsReadSize);
        text.resize(used + size_t(count > 0 ? count : 0));
        if (count <= 0)
            break;
    }
    ::close(fd);
    return text;
}

std::string_view withoutLeadingSpaces(std::string_view text) {
    const size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

template <typename Number> bool parsed(std::string_view text, Number& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// One line of a memory map: "start-end perms offset major:minor inode   path", the device numbers in hex. A line
// with inode 0 maps no file (anonymous memory, the heap, the stack).
std::optional<HeldFiles::MappedFile> mappedFileOf(std::string_view line) {
    std::string_view fields[5];
    for (std::string_view& field : fields) {
        line = withoutLeadingSpaces(line);
        const size_t end = std::min(line.find(' '), line.size());
        field = line.substr(0, end);
        line = line.substr(end);
    }
    const size_t colon = fields[3].find(':');
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    if (colon == std::string_view::npos || !parsed(fields[3].substr(0, colon), major, 16) ||
        !parsed(fields[3].substr(colon + 1), minor, 16) || !parsed(fields[4], inode, 10) || inode == 0)
        return std::nullopt;
    return HeldFiles::MappedFile{makedev(major, minor), ino_t(inode), std::string(withoutLeadingSpaces(line))};
}

pid_t idOf(const char* number) {
    pid_t id = 0;
    return parsed(std::string_view(number), id, 10) ? id : 0;
}

// What the link of an inotify or a fanotify descriptor reads (/proc/<pid>/fd/<fd>).
bool isWatcher(int descriptorsFd, const char* number) {
    static constexpr std::string_view inotify = "anon_inode:inotify";
    static constexpr std::string_view fanotify = "anon_inode:[fanotify]";
    char target[fanotify.size() + 1];
    const ssize_t length = ::readlinkat(descriptorsFd, number, target, sizeof target);
    const std::string_view link(target, size_t(std::max<ssize_t>(length, 0)));
    return link == inotify || link == fanotify;
}

bool startsWithWord(std::string_view line, std::string_view word) {
    return line.starts_with(word) && line.size() > word.size() &&
           std::isspace(static_cast<unsigned char>(line[word.size()]));
}

// One watch of an inotify or fanotify descriptor's fdinfo: "inotify wd:1 ino:3c51a sdev:fe00000 mask:100 ..." or
// "fanotify ino:3c51a sdev:fe00000 mflags:0 mask:2 ...", the inode in hex and the device of the file system in
// the kernel's own encoding (major << 20 | minor). A fanotify line without an inode marks a whole mount or file
// system, and holds no file.
std::optional<std::pair<dev_t, ino_t>> watchedFileOf(std::string_view line) {
    if (!startsWithWord(line, "inotify") && !startsWithWord(line, "fanotify"))
        return std::nullopt;
    std::optional<unsigned long long> inode;
    std::optional<unsigned long long> device;
    while (!line.empty()) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        line.remove_prefix(start);
        const size_t end = std::min(line.find_first_of(" \t"), line.size());
        const std::string_view field = line.substr(0, end);
        line.remove_prefix(end);
        unsigned long long value = 0;
        if (field.starts_with("ino:") && parsed(field.substr(4), value, 16))
            inode = value;
        else if (field.starts_with("sdev:") && parsed(field.substr(5), value, 16))
            device = value;
    }
    if (!inode || !device)
        return std::nullopt;
    return std::pair{makedev(unsigned(*device >> 20), unsigned(*device & 0xfffff)), ino_t(*inode)};
}

// The next field of a line whose fields are separated by single spaces; the line keeps what follows.
std::string_view nextField(std::string_view& line) {
    const size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(std::min(end + 1, line.size()));
    return field;
}

// One line of a mount table: "46 27 0:40 / /mnt rw,relatime - btrfs /dev/loop0 rw", the mount id, its parent's,
// then the device of the mount's file system as major:minor in decimal.
std::optional<std::pair<std::uint64_t, dev_t>> mountOf(std::string_view line) {
    std::uint64_t mountId = 0;
    if (!parsed(nextField(line), mountId, 10))
        return std::nullopt;
    nextField(line);
    const std::string_view device = nextField(line);
    const size_t colon = device.find(':');
    unsigned major = 0;
    unsigned minor = 0;
    if (colon == std::string_view::npos || !parsed(device.substr(0, colon), major, 10) ||
        !parsed(device.substr(colon + 1), minor, 10))
        return std::nullopt;
    return std::pair{mountId, makedev(major, minor)};
}

template <typename Visit> void forEachLine(std::string_view text, const Visit& visit) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        visit(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

} // namespace

class HeldFiles::Reader {
public:
    Reader(std::set<std::pair<dev_t, ino_t>>& files, const SharesTable& sharesTable)
        : m_files(files), m_sharesTable(sharesTable) {}

    void addProcess(int tableFd, const char* process) {
        const int fd = ::openat(tableFd, process, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return; // ended meanwhile
        addThread(fd, true);
        addMapped(fd);
        const pid_t processId = idOf(process);
        forEachNumbered(fd, "task", [&](int tasksFd, const char* thread) {
            if (std::strcmp(thread, process) == 0)
                return; // the process's own folder showed its first thread
            const int threadFd = ::openat(tasksFd, thread, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (threadFd >= 0) {
                addThread(threadFd, !m_sharesTable(processId, idOf(thread)));
                ::close(threadFd);
            }
        });
        ::close(fd);
    }

private:
    // A thread may have a descriptor table, a working folder and a root of its own, or share its process's.
    void addThread(int threadFd, bool ownTable) {
        if (ownTable) {
            forEachNumbered(threadFd, "fd", [&](int descriptorsFd, const char* number) {
                addDescriptor(threadFd, descriptorsFd, number);
            });
        }
        add(threadFd, "cwd");
        add(threadFd, "root");
    }

    // An anonymous inode, which an inotify or fanotify descriptor is, has no file type; what the descriptor watches
    // is only in its fdinfo.
    void addDescriptor(int threadFd, int descriptorsFd, const char* number) {
        struct stat target {};
        const bool shown = ::fstatat(descriptorsFd, number, &target, 0) == 0;
        if (shown)
            m_files.insert({target.st_dev, target.st_ino});
        if ((shown && (target.st_mode & S_IFMT) != 0) || !isWatcher(descriptorsFd, number))
            return;
        const std::string info = std::string("fdinfo/") + number;
        for (const std::pair<dev_t, ino_t>& watched : watchedFiles(readWhole(threadFd, info.c_str())))
            m_files.insert(watched);
    }

    // Following the link reaches the file or folder itself, even one removed since.
    void add(int folderFd, const char* link) {
        struct stat target {};
        if (::fstatat(folderFd, link, &target, 0) == 0)
            m_files.insert({target.st_dev, target.st_ino});
    }

    void addMapped(int processFd) {
        for (const MappedFile& file : mappedFiles(readWhole(processFd, "maps"))) {
            m_files.insert({file.device, file.inode});
            if (m_looked.insert({file.device, file.inode}).second)
                addAsShown(processFd, file);
        }
    }

    // The map gives the device the file system keeps for itself, which is not always the one a status call shows
    // (a btrfs subvolume, an overlay): the file is also looked up by its path in the process's own root, and
    // counts as shown there when it is the same inode.
    void addAsShown(int processFd, const MappedFile& file) {
        if (file.path.empty() || file.path.front() != '/')
            return;
        const std::string path = "root" + file.path;
        struct stat shown {};
        if (::fstatat(processFd, path.c_str(), &shown, 0) == 0 && shown.st_ino == file.inode)
            m_files.insert({shown.st_dev, shown.st_ino});
    }

    std::set<std::pair<dev_t, ino_t>>& m_files;
    const SharesTable& m_sharesTable;
    std::set<std::pair<dev_t, ino_t>> m_looked; // mapped files already looked up by path: each library once
};

bool HeldFiles::kernelSharesTable(pid_t process, pid_t thread) {
    return process > 0 && thread > 0 && ::syscall(SYS_kcmp, process, thread, KCMP_FILES, 0, 0) == 0;
}

std::optional<HeldFiles> HeldFiles::read(const std::string& processTable, const SharesTable& sharesTable,
                                         const std::string& systemFolder) {
    const int tableFd = ::open(processTable.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tableFd < 0)
        return std::nullopt;
    HeldFiles held;
    Reader reader(held.m_files, sharesTable);
    bool sawProcess = false;
    forEachNumbered(tableFd, ".", [&](int, const char* process) {
        sawProcess = true;
        reader.addProcess(tableFd, process);
    });
    held.m_fileSystemDevices = fileSystemDevices(readWhole(tableFd, "self/mountinfo"));
    ::close(tableFd);
    // A table without a single process (not mounted, or not a process table at all) tells nothing.
    if (!sawProcess)
        return std::nullopt;
    held.addLoopBackingFiles(systemFolder);
    return held;
}

bool HeldFiles::contains(dev_t device, ino_t inode, std::uint64_t mountId) const {
    if (m_files.count({device, inode}) != 0)
        return true;
    const auto fileSystem = mountId == 0 ? m_fileSystemDevices.end() : m_fileSystemDevices.find(mountId);
    return fileSystem != m_fileSystemDevices.end() && fileSystem->second != device &&
           m_files.count({fileSystem->second, inode}) != 0;
}

// A loop device holds its backing file from the kernel, with no process holding it. The path is looked up as the
// kernel wrote it: a removed file's " (deleted)" names nothing left to keep.
void HeldFiles::addLoopBackingFiles(const std::string& systemFolder) {
    const auto isLoop = [](const char* name) { return std::strncmp(name, "loop", 4) == 0; };
    const std::string block = systemFolder + "/block";
    forEachEntry(AT_FDCWD, block.c_str(), isLoop, [this](int blockFd, const char* device) {
        const std::string backingFile = std::string(device) + "/loop/backing_file";
        const std::optional<std::string> path = loopBackingFile(readWhole(blockFd, backingFile.c_str()));
        struct stat target {};
        if (path && ::stat(path->c_str(), &target) == 0)
            m_files.insert({target.st_dev, target.st_ino});
    });
}

std::vector<HeldFiles::MappedFile> HeldFiles::mappedFiles(std::string_view maps) {
    std::vector<MappedFile> files;
    forEachLine(maps, [&](std::string_view line) {
        if (std::optional<MappedFile> file = mappedFileOf(line))
            files.push_back(std::move(*file));
    });
    return files;
}

std::vector<std::pair<dev_t, ino_t>> HeldFiles::watchedFiles(std::string_view fdinfo) {
    std::vector<std::pair<dev_t, ino_t>> files;
    forEachLine(fdinfo, [&](std::string_view line) {
        if (const std::optional<std::pair<dev_t, ino_t>> file = watchedFileOf(line))
            files.push_back(*file);
    });
    return files;
}

std::map<std::uint64_t, dev_t> HeldFiles::fileSystemDevices(std::string_view mountinfo) {
    std::map<std::uint64_t, dev_t> devices;
    forEachLine(mountinfo, [&](std::string_view line) {
        if (const std::optional<std::pair<std::uint64_t, dev_t>> mount = mountOf(line))
            devices.insert(*mount);
    });
    return devices;
}

std::optional<std::string> HeldFiles::loopBackingFile(std::string_view text) {
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    if (!text.starts_with('/') || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(text);
}
