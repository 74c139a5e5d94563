#include "disk/CleaningZoneCleaner.h"

#include "disk/CleaningZones.h"
#include "platform/TreeRemover.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t cleanerListingBufferSize = 64 * 1024;

struct TopLevelEntry {
    std::string name;
    bool folder = false;
};

struct FolderPlan {
    CleaningZoneRoot root;
    std::vector<TopLevelEntry> entries;
};

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The folder opened as the checked one, or -1 when it has been replaced since.
int openChecked(const CleaningZoneRoot& root, FileSystemCalls& calls) {
    const int fd = calls.openDirectory(AT_FDCWD, root.path.c_str(), false);
    EntryStatus opened;
    if (fd >= 0 && (calls.status(fd, "", opened) != 0 || opened.inode != root.status.inode ||
                    opened.device != root.status.device)) {
        calls.close(fd);
        return -1;
    }
    return fd;
}

// What the user may have removed from a shared folder: their own regular files, folders and links on the folder's
// mount; never sockets, pipes, devices or anyone else's entries.
bool isOwnPlainEntry(const EntryStatus& entry, const CleaningZoneRoot& root) {
    const bool plainType = S_ISREG(entry.mode) || S_ISDIR(entry.mode) || S_ISLNK(entry.mode);
    return plainType && entry.owner == ::geteuid() && entry.device == root.status.device &&
           entry.mountId == root.status.mountId;
}

// The entries directly inside the folder, in listing order; in a shared folder only those the user may remove.
FolderPlan listFolder(const CleaningZoneRoot& root, FileSystemCalls& calls) {
    FolderPlan plan{root, {}};
    const int fd = openChecked(root, calls);
    if (fd < 0)
        return plan;
    const std::unique_ptr<char[]> buffer(new char[cleanerListingBufferSize]);
    long length = 0;
    while ((length = calls.readEntries(fd, buffer.get(), cleanerListingBufferSize)) > 0) {
        for (long offset = 0; offset < length;) {
            const auto* record = reinterpret_cast<const dirent64*>(buffer.get() + offset);
            offset += record->d_reclen;
            if (isDotOrDotDot(record->d_name))
                continue;
            TopLevelEntry entry{record->d_name, record->d_type == DT_DIR};
            if (root.shared) {
                EntryStatus status;
                if (calls.status(fd, record->d_name, status) != 0 || !isOwnPlainEntry(status, root))
                    continue;
                entry.folder = S_ISDIR(status.mode);
            }
            plan.entries.push_back(std::move(entry));
        }
    }
    calls.close(fd);
    return plan;
}

std::string stagingName() {
    static std::atomic<unsigned> counter{0};
    return ".tidewright-cleaning-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

bool wentWhole(const RemovalReport& report) {
    return report.rootAccepted && report.failures.empty() && !report.stopped;
}

class ZoneRun {
public:
    ZoneRun(FileSystemCalls& calls, const CleaningItemReporter& report, size_t itemCount)
        : m_calls(calls), m_remover(CleaningZoneRoots::passwordHome(), calls), m_report(report),
          m_itemCount(itemCount) {}

    void emptyFolder(const FolderPlan& plan) {
        if (!plan.root.shared) {
            m_remover.removeContents(plan.root.path, {}, [this](const RemovedItem& item) {
                itemDone(item.path, item.removed, item.freedBytes);
            });
            return;
        }
        for (const TopLevelEntry& entry : plan.entries) {
            const std::string path = plan.root.path + "/" + entry.name;
            if (entry.folder) {
                const RemovalReport report = m_remover.removeFolder(path);
                itemDone(path, wentWhole(report), report.freedBytes);
            } else {
                removeSharedEntry(plan.root, entry.name);
            }
        }
    }

    const CleaningZoneResult& result() const { return m_result; }
    size_t itemsDone() const { return m_done; }

private:
    // The remover empties folders the user owns: a file or link of a shared folder is first moved, on the same
    // mount, into a fresh folder of the user's, which the remover then removes with it. An item that stays is
    // moved back.
    void removeSharedEntry(const CleaningZoneRoot& root, const std::string& name) {
        const std::string path = root.path + "/" + name;
        const int fd = openChecked(root, m_calls);
        if (fd < 0) {
            itemDone(path, false, 0);
            return;
        }
        const std::string staging = stagingName();
        const std::string staged = staging + "/" + name;
        bool removed = false;
        quint64 freed = 0;
        if (::mkdirat(fd, staging.c_str(), 0700) == 0) {
            if (::renameat2(fd, name.c_str(), fd, staged.c_str(), RENAME_NOREPLACE) == 0) {
                const RemovalReport report = m_remover.removeFolder(root.path + "/" + staging);
                removed = wentWhole(report);
                freed = report.freedBytes;
                if (!removed)
                    ::renameat2(fd, staged.c_str(), fd, name.c_str(), RENAME_NOREPLACE);
            }
            if (!removed)
                m_remover.removeFolder(root.path + "/" + staging);
        }
        m_calls.close(fd);
        itemDone(path, removed, freed);
    }

    void itemDone(const std::string& path, bool removed, quint64 freed) {
        ++m_done;
        m_result.freedBytes += freed;
        if (removed)
            ++m_result.deleted;
        else
            ++m_result.failed;
        const double fraction = std::min(1.0, double(m_done) / double(std::max<size_t>(m_itemCount, 1)));
        m_report(QFile::decodeName(QByteArray::fromStdString(path)),
                 removed ? CleaningItemOutcome::removed : CleaningItemOutcome::failed, fraction);
    }

    FileSystemCalls& m_calls;
    TreeRemover m_remover;
    const CleaningItemReporter& m_report;
    size_t m_itemCount;
    size_t m_done = 0;
    CleaningZoneResult m_result;
};

} // namespace

CleaningZoneResult CleaningZoneCleaner::clean(const CleaningTarget& zone, const CleaningItemReporter& report) const {
    std::vector<FolderPlan> plans;
    size_t itemCount = 0;
    for (const CleaningZoneRoot& root : CleaningZones::rootsOf(zone, m_calls)) {
        if (!root.accepted)
            continue;
        plans.push_back(listFolder(root, m_calls));
        itemCount += plans.back().entries.size();
    }
    if (itemCount == 0) {
        report(zone.path, CleaningItemOutcome::none, 1.0);
        return {};
    }
    ZoneRun run(m_calls, report, itemCount);
    for (const FolderPlan& plan : plans) {
        if (!plan.entries.empty())
            run.emptyFolder(plan);
    }
    if (run.itemsDone() == 0)
        report(zone.path, CleaningItemOutcome::none, 1.0);
    return run.result();
}
