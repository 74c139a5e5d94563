#include "disk/CleaningZoneRoot.h"
#include "platform/NativePaths.h"
#include "platform/ProtectedFolders.h"

#include <QByteArray>

#include <climits>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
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
    if (ProtectedFolders::isHomeOrAbove(root.status))
        return root;
    root.shared = sharedAllowed && (!ownedByUser || sticky || (root.status.mode & (S_IWGRP | S_IWOTH)) != 0);
    root.accepted = true;
    return root;
}

void confineTo(const std::string& folder) {
    // A folder that cannot be resolved leaves nothing inside rather than lifting the confinement.
    const std::string resolvedFolder = folder.empty() ? std::string() : resolved(folder);
    const std::lock_guard guard(confinementLock);
    confined = true;
    confinement = resolvedFolder == "/" ? std::string() : resolvedFolder;
}

} // namespace CleaningZoneRoots
