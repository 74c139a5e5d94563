#include "platform/HeldFiles.h"

#include <cctype>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isProcessId(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    }
    return true;
}

// Adds what one process holds open; a process that ended meanwhile, or whose descriptors are not ours to read,
// adds nothing.
void addDescriptorsOf(int tableFd, const char* process, std::set<std::pair<dev_t, ino_t>>& files) {
    const std::string folder = std::string(process) + "/fd";
    const int fd = ::openat(tableFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* stream = ::fdopendir(fd);
    if (!stream) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(stream)) {
        struct stat target {};
        // Following the descriptor's link reaches the open file itself, even one removed since.
        if (isProcessId(entry->d_name) && ::fstatat(fd, entry->d_name, &target, 0) == 0)
            files.insert({target.st_dev, target.st_ino});
    }
    ::closedir(stream);
}

} // namespace

std::optional<HeldFiles> HeldFiles::read(const std::string& processTable) {
    const int tableFd = ::open(processTable.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tableFd < 0)
        return std::nullopt;
    DIR* stream = ::fdopendir(tableFd);
    if (!stream) {
        ::close(tableFd);
        return std::nullopt;
    }
    HeldFiles held;
    bool sawProcess = false;
    while (const dirent* entry = ::readdir(stream)) {
        if (!isProcessId(entry->d_name))
            continue;
        sawProcess = true;
        addDescriptorsOf(tableFd, entry->d_name, held.m_files);
    }
    ::closedir(stream);
    // A table without a single process (not mounted, or not a process table at all) tells nothing.
    if (!sawProcess)
        return std::nullopt;
    return held;
}
