#include "disk/CleaningZoneRoot.h"
#include "platform/NativePaths.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex confinementLock;
bool confined = false;
std::string confinement; // resolved, without a trailing slash; empty while confined: nothing is inside

// The path with single slashes and no trailing one; empty when it is relative or holds a "." or ".." component.
std::string normalized(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return {};
    std::string result;
    size_t at = 0;
    while (at < path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string component = path.substr(at, end - at);
        if (component == "." || component == "..")
            return {};
        if (!component.empty())
            result.append("/").append(component);
        at = end + 1;
    }
    return result.empty() ? std::string("/") : result;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Inside the confinement, when one is set: the folder's parent, links resolved, lies within it.
bool withinConfinement(const std::string& path) {
    std::string folder;
    {
        const std::lock_guard guard(confinementLock);
        if (!confined)
            return true;
        folder = confinement;
    }
    if (folder.empty())
        return false;
    const size_t slash = path.rfind('/');
    const std::string parent = resolved(NativePaths::parentOf(path));
    if (parent.empty())
        return false;
    const std::string inside = parent + path.substr(slash);
    return inside.size() > folder.size() + 1 && inside.compare(0, folder.size() + 1, folder + "/") == 0;
}

// / itself, and every folder from each home folder up.
std::vector<std::string> protectedFolders() {
    std::vector<std::string> folders{"/"};
    // Read under Qt's environment lock: tests change HOME while an earlier test's inventory may still run.
    const std::string environmentHome = qgetenv("HOME").toStdString();
    for (const std::string& home : {CleaningZoneRoots::passwordHome(), environmentHome}) {
        for (std::string path = normalized(home); path.size() > 1; path = NativePaths::parentOf(path))
            folders.push_back(path);
    }
    return folders;
}

bool isProtected(const EntryStatus& folder, FileSystemCalls& calls) {
    for (const std::string& path : protectedFolders()) {
        const int fd = calls.openDirectory(AT_FDCWD, path.c_str(), true);
        if (fd < 0)
            continue;
        EntryStatus status;
        const bool same =
            calls.status(fd, "", status) == 0 && status.device == folder.device && status.inode == folder.inode;
        calls.close(fd);
        if (same)
            return true;
    }
    return false;
}

} // namespace

namespace CleaningZoneRoots {

CleaningZoneRoot check(const std::string& path, bool sharedAllowed, FileSystemCalls& calls) {
    CleaningZoneRoot root;
    root.path = normalized(path);
    if (root.path.empty() || root.path == "/" || !withinConfinement(root.path))
        return root;
    if (calls.status(AT_FDCWD, root.path.c_str(), root.status) != 0 || !S_ISDIR(root.status.mode))
        return root;
    const uid_t user = ::geteuid();
    const bool sticky = (root.status.mode & S_ISVTX) != 0;
    const bool ownedByUser = root.status.owner == user;
    if (!ownedByUser && !(sharedAllowed && sticky && root.status.owner == 0))
        return root;
    if (isProtected(root.status, calls))
        return root;
    root.shared = sharedAllowed && (!ownedByUser || sticky || (root.status.mode & (S_IWGRP | S_IWOTH)) != 0);
    root.accepted = true;
    return root;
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

void confineTo(const std::string& folder) {
    // A folder that cannot be resolved leaves nothing inside rather than lifting the confinement.
    const std::string resolvedFolder = folder.empty() ? std::string() : resolved(folder);
    const std::lock_guard guard(confinementLock);
    confined = true;
    confinement = resolvedFolder == "/" ? std::string() : resolvedFolder;
}

} // namespace CleaningZoneRoots
