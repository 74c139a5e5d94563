#include "platform/ProtectedFolders.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Far more than any real path has: a loop of ".." that never reaches / ends here.
constexpr int mostLevels = 4096;

bool same(const EntryStatus& one, const EntryStatus& other) {
    return one.device == other.device && one.inode == other.inode;
}

// The nearest folder that exists on the way from `home` up its spelling: a home folder that is missing still has
// the folders above it.
int openNearest(std::string home, FileSystemCalls& calls) {
    for (;;) {
        const int fd = calls.openDirectory(AT_FDCWD, home.c_str(), true);
        if (fd >= 0 || home == "/")
            return fd;
        while (home.size() > 1 && home.back() == '/')
            home.pop_back();
        home.erase(std::max<size_t>(home.rfind('/'), 1));
    }
}

// Whether `folder` is the folder at `home` or one of its parents, up to /.
bool isAtOrAbove(const std::string& home, const EntryStatus& folder, FileSystemCalls& calls) {
    if (home.empty() || home.front() != '/')
        return false;
    int fd = openNearest(home, calls);
    EntryStatus previous;
    for (int level = 0; fd >= 0 && level < mostLevels; ++level) {
        EntryStatus current;
        const bool known = calls.status(fd, "", current) == 0;
        if (!known || (level > 0 && same(current, previous)))
            break; // / is its own parent
        if (same(current, folder)) {
            calls.close(fd);
            return true;
        }
        previous = current;
        const int parent = calls.openDirectory(fd, "..", true);
        calls.close(fd);
        fd = parent;
    }
    if (fd >= 0)
        calls.close(fd);
    return false;
}

} // namespace

namespace ProtectedFolders {

bool isHomeOrAbove(const EntryStatus& folder) {
    // The real folders, whatever calls a caller's test substitutes for the tree it works on.
    FileSystemCalls& calls = FileSystemCalls::system();
    // Read under Qt's environment lock: tests change HOME while an earlier test's work may still run.
    const std::string environmentHome = qgetenv("HOME").toStdString();
    for (const std::string& home : {std::string("/"), passwordHome(), environmentHome}) {
        if (isAtOrAbove(home, folder, calls))
            return true;
    }
    return false;
}

std::string passwordHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

} // namespace ProtectedFolders
