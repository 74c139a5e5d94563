#include "platform/TreeRemover.h"

#include "platform/NativePaths.h"
#include "platform/ProtectedFolders.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders deeper than this below the current one give up their descriptors; on the way back up each one is
// reopened through the ".." of the folder below it, checked to be the folder entered.
constexpr size_t openLevels = 32;
constexpr size_t removerListingBufferSize = 64 * 1024;

struct Identity {
    dev_t device = 0;
    quint64 mountId = 0;
    ino_t inode = 0;

    bool sameAs(const EntryStatus& status) const {
        return status.device == device && status.mountId == mountId && status.inode == inode;
    }
};

struct Level {
    int fd = -1;
    std::string name; // relative to the level above
    ino_t inode = 0;
    std::vector<std::string> names; // listed, not yet handled
    size_t next = 0;
    size_t failuresBefore = 0;
    qint64 keptBefore = 0;
    bool reachedFromBelow = false; // its descriptor came from the ".." of the level below
};

class Removal {
public:
    Removal(FileSystemCalls& calls, const std::string& rootPath, const std::stop_token& stop,
            const std::function<void(const RemovedItem&)>& onItem, const TreeRemover::KeepRule& keep,
            RemovalReport& report)
        : m_calls(calls), m_rootPath(rootPath), m_stop(stop), m_onItem(onItem), m_keep(keep), m_report(report),
          m_buffer(new char[removerListingBufferSize]) {}

    // Empties the open root folder, which stays open.
    void run(int rootFd, const EntryStatus& root);

private:
    void handle(const std::string& name);
    void enter(const std::string& name, const EntryStatus& status);
    void finishLevel();
    void abandonLevel(int error);
    void finishItem(bool removed);
    bool ensureOpen(size_t level);
    void climbFrom(const Level& done);
    int openParent(int childFd, ino_t inode);
    bool list(int fd, std::vector<std::string>& names);
    void fail(const std::string& name, int error);
    std::string pathOf(const std::string& name) const;
    bool onRootMount(const EntryStatus& status) const {
        return status.device == m_root.device && status.mountId == m_root.mountId;
    }

    FileSystemCalls& m_calls;
    const std::string& m_rootPath;
    const std::stop_token& m_stop;
    const std::function<void(const RemovedItem&)>& m_onItem;
    const TreeRemover::KeepRule& m_keep;
    RemovalReport& m_report;
    std::unique_ptr<char[]> m_buffer;
    Identity m_root;
    std::vector<Level> m_levels;
    quint64 m_freedBeforeItem = 0;
};

void Removal::run(int rootFd, const EntryStatus& root) {
    m_root = {root.device, root.mountId, root.inode};
    Level top;
    top.fd = rootFd;
    top.inode = root.inode;
    if (!list(rootFd, top.names)) {
        fail({}, errno);
        return;
    }
    m_levels.push_back(std::move(top));
    while (!m_levels.empty()) {
        if (m_stop.stop_requested()) {
            m_report.stopped = true;
            break;
        }
        Level& level = m_levels.back();
        if (level.next == level.names.size()) {
            finishLevel();
            continue;
        }
        if (!ensureOpen(m_levels.size() - 1)) {
            abandonLevel(errno);
            continue;
        }
        const std::string name = level.names[level.next++];
        if (m_levels.size() == 1)
            m_freedBeforeItem = m_report.freedBytes;
        handle(name);
    }
    for (size_t i = 1; i < m_levels.size(); ++i) {
        if (m_levels[i].fd >= 0)
            m_calls.close(m_levels[i].fd);
    }
}

void Removal::handle(const std::string& name) {
    const int fd = m_levels.back().fd;
    const size_t failuresBefore = m_report.failures.size();
    const qint64 keptBefore = m_report.keptEntries;
    EntryStatus status;
    if (m_calls.status(fd, name.c_str(), status) != 0) {
        if (errno != ENOENT) // gone already: nothing to do
            fail(name, errno);
    } else if (!onRootMount(status)) {
        fail(name, EXDEV);
    } else if (m_keep && m_keep(status)) {
        ++m_report.keptEntries;
    } else if (S_ISDIR(status.mode)) {
        enter(name, status);
        return;
    } else {
        // Another name of a hard-linked file keeps its blocks; the last name removed frees them.
        const quint64 freed = S_ISREG(status.mode) && status.links == 1 ? status.blocks * 512 : 0;
        if (m_calls.removeEntry(fd, name.c_str(), false) == 0) {
            m_report.freedBytes += freed;
            ++m_report.removedEntries;
        } else {
            fail(name, errno);
        }
    }
    if (m_levels.size() == 1)
        finishItem(m_report.failures.size() == failuresBefore && m_report.keptEntries == keptBefore);
}

void Removal::enter(const std::string& name, const EntryStatus& status) {
    Level child;
    child.name = name;
    child.inode = status.inode;
    child.failuresBefore = m_report.failures.size();
    child.keptBefore = m_report.keptEntries;
    child.fd = m_calls.openDirectory(m_levels.back().fd, name.c_str(), false);
    EntryStatus opened;
    if (child.fd >= 0 && (m_calls.status(child.fd, "", opened) != 0 ||
                          !Identity{status.device, status.mountId, status.inode}.sameAs(opened))) {
        m_calls.close(child.fd);
        child.fd = -1;
        errno = ESTALE; // replaced since it was looked at
    }
    if (child.fd < 0 || !list(child.fd, child.names)) {
        const int error = errno;
        if (child.fd >= 0)
            m_calls.close(child.fd);
        fail(name, error);
        if (m_levels.size() == 1)
            finishItem(false);
        return;
    }
    m_levels.push_back(std::move(child));
    if (m_levels.size() > openLevels + 1) {
        Level& far = m_levels[m_levels.size() - 1 - openLevels];
        if (far.fd >= 0) {
            m_calls.close(far.fd);
            far.fd = -1;
        }
    }
}

// Every entry of the top folder is handled: remove the folder itself unless something inside it stayed.
void Removal::finishLevel() {
    Level done = std::move(m_levels.back());
    m_levels.pop_back();
    if (m_levels.empty())
        return; // the root: the caller decides
    if (done.fd >= 0) {
        climbFrom(done);
        m_calls.close(done.fd);
    }
    bool removed = false;
    if (m_report.failures.size() == done.failuresBefore && m_report.keptEntries == done.keptBefore) {
        if (!ensureOpen(m_levels.size() - 1)) {
            fail(done.name, errno);
        } else if (m_calls.removeEntry(m_levels.back().fd, done.name.c_str(), true) == 0) {
            ++m_report.removedEntries;
            removed = true;
        } else {
            fail(done.name, errno);
        }
    }
    if (m_levels.size() == 1)
        finishItem(removed);
}

// The top folder could not be reopened (it was moved or replaced meanwhile): what it still holds stays.
void Removal::abandonLevel(int error) {
    fail({}, error);
    m_levels.pop_back();
    if (m_levels.size() == 1)
        finishItem(false);
}

void Removal::finishItem(bool removed) {
    if (!m_onItem)
        return;
    const Level& root = m_levels.front();
    m_onItem(RemovedItem{pathOf(root.names[root.next - 1]), removed, m_report.freedBytes - m_freedBeforeItem});
}

// Coming back up, a level that gave up its descriptor gets it back through the ".." of the level below: one open
// per level, so a deep chain costs what its entries cost. A level reached that way acts only once it is found
// again under its own parent by the name it was entered by; otherwise ensureOpen() reopens it by name from above,
// or gives it up.
void Removal::climbFrom(const Level& done) {
    const size_t at = m_levels.size() - 1;
    Level& level = m_levels[at];
    if (level.fd < 0) {
        level.fd = openParent(done.fd, level.inode);
        level.reachedFromBelow = level.fd >= 0;
    }
    if (!level.reachedFromBelow)
        return;
    level.reachedFromBelow = false;
    Level& above = m_levels[at - 1];
    if (above.fd < 0) {
        above.fd = openParent(level.fd, above.inode);
        above.reachedFromBelow = above.fd >= 0;
    }
    EntryStatus listed;
    const bool stillThere = above.fd >= 0 && m_calls.status(above.fd, level.name.c_str(), listed) == 0 &&
                            Identity{m_root.device, m_root.mountId, level.inode}.sameAs(listed);
    if (!stillThere) {
        m_calls.close(level.fd);
        level.fd = -1;
    }
}

// The folder above the open one, when it is the folder with that inode on the root's mount; else -1.
int Removal::openParent(int childFd, ino_t inode) {
    const int fd = m_calls.openDirectory(childFd, "..", false);
    EntryStatus opened;
    if (fd >= 0 && m_calls.status(fd, "", opened) == 0 && Identity{m_root.device, m_root.mountId, inode}.sameAs(opened))
        return fd;
    if (fd >= 0)
        m_calls.close(fd);
    return -1;
}

// Reopens a level that gave up its descriptor from the nearest open one above it, checking each folder is still
// the one entered; only the deepest levels keep what was reopened.
bool Removal::ensureOpen(size_t level) {
    if (m_levels[level].fd >= 0)
        return true;
    size_t open = level;
    while (m_levels[open].fd < 0)
        --open;
    for (size_t at = open + 1; at <= level; ++at) {
        Level& current = m_levels[at];
        current.reachedFromBelow = false;
        current.fd = m_calls.openDirectory(m_levels[at - 1].fd, current.name.c_str(), false);
        EntryStatus opened;
        const bool same = current.fd >= 0 && m_calls.status(current.fd, "", opened) == 0 &&
                          Identity{m_root.device, m_root.mountId, current.inode}.sameAs(opened);
        if (current.fd >= 0 && !same) {
            m_calls.close(current.fd);
            current.fd = -1;
            errno = ESTALE;
        }
        if (at > open + 1 && at - 1 + openLevels < level && at - 1 > 0) {
            m_calls.close(m_levels[at - 1].fd);
            m_levels[at - 1].fd = -1;
        }
        if (current.fd < 0)
            return false;
    }
    return true;
}

bool Removal::list(int fd, std::vector<std::string>& names) {
    while (true) {
        const long length = m_calls.readEntries(fd, m_buffer.get(), removerListingBufferSize);
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        for (long offset = 0; offset < length;) {
            const auto* record = reinterpret_cast<const dirent64*>(m_buffer.get() + offset);
            offset += record->d_reclen;
            const char* name = record->d_name;
            if (!NativePaths::isDotOrDotDot(name))
                names.emplace_back(name);
        }
    }
}

void Removal::fail(const std::string& name, int error) {
    m_report.failures.push_back({pathOf(name), error});
}

std::string Removal::pathOf(const std::string& name) const {
    std::string path = m_rootPath;
    for (size_t i = 1; i < m_levels.size(); ++i)
        path.append("/").append(m_levels[i].name);
    if (!name.empty())
        path.append("/").append(name);
    return path;
}

} // namespace

RemovalReport TreeRemover::removeContents(const std::string& folder, std::stop_token stop,
                                          const std::function<void(const RemovedItem&)>& onItem) const {
    return remove(folder, true, stop, onItem, {});
}

RemovalReport TreeRemover::removeFolder(const std::string& folder, std::stop_token stop, const KeepRule& keep) const {
    return remove(folder, false, stop, {}, keep);
}

RemovalReport TreeRemover::remove(const std::string& folder, bool keepFolder, const std::stop_token& stop,
                                  const std::function<void(const RemovedItem&)>& onItem, const KeepRule& keep) const {
    RemovalReport report;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string name = path.substr(path.rfind('/') + 1);
    if (path.empty() || path.front() != '/' || name.empty() || name == "." || name == "..") {
        report.rootError = EINVAL;
        return report;
    }
    // The root is looked at and opened relative to its parent, so the folder checked is the folder emptied.
    const int parentFd = m_calls.openDirectory(AT_FDCWD, NativePaths::parentOf(path).c_str(), true);
    if (parentFd < 0) {
        report.rootError = errno;
        return report;
    }
    EntryStatus root;
    int rootFd = -1;
    if (m_calls.status(parentFd, name.c_str(), root) != 0) {
        report.rootError = errno;
    } else if (!S_ISDIR(root.mode)) {
        report.rootError = S_ISLNK(root.mode) ? ELOOP : ENOTDIR;
    } else if (root.owner != ::geteuid()) {
        report.rootError = EPERM;
    } else if (ProtectedFolders::isHomeOrAbove(root)) {
        report.rootError = EPERM;
    } else if ((rootFd = m_calls.openDirectory(parentFd, name.c_str(), false)) < 0) {
        report.rootError = errno;
    } else {
        EntryStatus opened;
        if (m_calls.status(rootFd, "", opened) != 0 || opened.inode != root.inode || opened.device != root.device) {
            report.rootError = ESTALE;
            m_calls.close(rootFd);
            rootFd = -1;
        }
    }
    if (rootFd < 0) {
        m_calls.close(parentFd);
        return report;
    }
    report.rootAccepted = true;
    Removal(m_calls, path, stop, onItem, keep, report).run(rootFd, root);
    m_calls.close(rootFd);
    if (!keepFolder && !report.stopped && report.failures.empty() && report.keptEntries == 0) {
        if (m_calls.removeEntry(parentFd, name.c_str(), true) == 0)
            ++report.removedEntries;
        else
            report.failures.push_back({path, errno});
    }
    m_calls.close(parentFd);
    return report;
}
