#include "disk/CleaningZoneCleaner.h"

#include "disk/CleaningZones.h"
#include "platform/HeldFiles.h"
#include "platform/NativePaths.h"
#include "platform/TreeRemover.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t cleanerListingBufferSize = 64 * 1024;

// Why an entry of a shared folder stays; a later reason tells more about the item holding it than an earlier one,
// and is the one told when several apply.
enum class KeepReason { none, othersEntry, specialFile, unverified, inUse };
using KeepReasons = std::function<KeepReason(const EntryStatus& entry)>;

struct TopLevelEntry {
    std::string name;
    bool folder = false;
    KeepReason kept = KeepReason::none; // anything else: reported, never touched
};

struct FolderPlan {
    CleaningZoneRoot root;
    std::vector<TopLevelEntry> entries;
};

bool isSharedItem(const EntryStatus& entry) {
    return entry.owner == ::geteuid() && (S_ISREG(entry.mode) || S_ISDIR(entry.mode) || S_ISLNK(entry.mode));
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

// What stays in a shared folder, where running programs keep what they use: everything but the user's own links,
// regular files and folders, and of those the files and folders a process uses (held open, mapped, watched, a
// working or root folder, a loop device's backing file), which stay whole. The user's other folders are gone through
// and removed once empty; a link goes as a link, since no process can hold one. When what processes use cannot be
// known, every file and folder stays. Of the reasons that apply to an entry, the strongest is told: a pipe that a
// process holds open is in use before it is a pipe, another user's pipe a pipe before it is theirs.
KeepReasons sharedKeepReasons(const std::shared_ptr<const std::optional<HeldFiles>>& held) {
    return [held, user = ::geteuid()](const EntryStatus& entry) {
        if (S_ISLNK(entry.mode))
            return entry.owner == user ? KeepReason::none : KeepReason::othersEntry;
        if (!*held)
            return KeepReason::unverified;
        if ((*held)->contains(entry.device, entry.inode, entry.mountId))
            return KeepReason::inUse;
        if (!S_ISREG(entry.mode) && !S_ISDIR(entry.mode))
            return KeepReason::specialFile; // sockets, pipes, devices
        return entry.owner == user ? KeepReason::none : KeepReason::othersEntry;
    };
}

CleaningItemOutcome keptOutcome(KeepReason reason) {
    switch (reason) {
    case KeepReason::othersEntry:
        return CleaningItemOutcome::keptOthersEntries;
    case KeepReason::specialFile:
        return CleaningItemOutcome::keptSpecialFile;
    case KeepReason::unverified:
        return CleaningItemOutcome::keptUnverified;
    case KeepReason::none:
    case KeepReason::inUse:
        break;
    }
    return CleaningItemOutcome::keptInUse;
}

// The entries directly inside the folder, in listing order. In a shared folder the items are the user's own links,
// regular files and folders on the folder's mount; those the rule keeps are marked.
FolderPlan listFolder(const CleaningZoneRoot& root, const KeepReasons& sharedKeep, FileSystemCalls& calls) {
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
            if (NativePaths::isDotOrDotDot(record->d_name))
                continue;
            TopLevelEntry entry{record->d_name, record->d_type == DT_DIR};
            if (root.shared) {
                EntryStatus status;
                if (calls.status(fd, record->d_name, status) != 0 || status.device != root.status.device ||
                    status.mountId != root.status.mountId || !isSharedItem(status))
                    continue;
                entry.folder = S_ISDIR(status.mode);
                entry.kept = sharedKeep(status);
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

class ZoneRun {
public:
    ZoneRun(FileSystemCalls& calls, const CleaningItemReporter& report, size_t itemCount, KeepReasons sharedKeep,
            std::stop_token stop)
        : m_calls(calls), m_remover(calls), m_report(report), m_itemCount(itemCount),
          m_keepReasons(std::move(sharedKeep)), m_stop(std::move(stop)) {}
    ZoneRun(const ZoneRun&) = delete; // its keep rule refers to it
    ZoneRun& operator=(const ZoneRun&) = delete;

    void emptyFolder(const FolderPlan& plan) {
        if (!plan.root.shared) {
            m_remover.removeContents(plan.root.path, m_stop, [this](const RemovedItem& item) {
                itemDone(item.path, item.removed ? CleaningItemOutcome::removed : CleaningItemOutcome::failed,
                         item.freedBytes);
            });
            return;
        }
        for (const TopLevelEntry& entry : plan.entries) {
            if (m_stop.stop_requested())
                return;
            const std::string path = plan.root.path + "/" + entry.name;
            m_itemKept = KeepReason::none;
            if (entry.kept != KeepReason::none) {
                itemDone(path, keptOutcome(entry.kept), 0);
            } else if (entry.folder) {
                const RemovalReport report = m_remover.removeFolder(path, m_stop, m_sharedKeep);
                itemDone(path, outcomeOf(report), report.freedBytes);
            } else {
                removeSharedEntry(plan.root, entry.name);
            }
        }
    }

    const CleaningZoneResult& result() const { return m_result; }
    size_t itemsDone() const { return m_done; }

private:
    // An item whose kept entries are all that stayed has removed nothing it should have; it stays, and says why.
    CleaningItemOutcome outcomeOf(const RemovalReport& report) const {
        if (!report.rootAccepted || !report.failures.empty() || report.stopped)
            return CleaningItemOutcome::failed;
        return report.keptEntries == 0 ? CleaningItemOutcome::removed : keptOutcome(m_itemKept);
    }

    // The remover empties folders the user owns: a file of a shared folder is first moved, on the same mount, into
    // a fresh folder of the user's, which the remover then removes with it. An item that stays (it failed, or it
    // was swapped for something the rule keeps) is moved back.
    void removeSharedEntry(const CleaningZoneRoot& root, const std::string& name) {
        const std::string path = root.path + "/" + name;
        const int fd = openChecked(root, m_calls);
        if (fd < 0) {
            itemDone(path, CleaningItemOutcome::failed, 0);
            return;
        }
        const std::string staging = stagingName();
        const std::string staged = staging + "/" + name;
        CleaningItemOutcome outcome = CleaningItemOutcome::failed;
        quint64 freed = 0;
        if (::mkdirat(fd, staging.c_str(), 0700) == 0) {
            if (::renameat2(fd, name.c_str(), fd, staged.c_str(), RENAME_NOREPLACE) == 0) {
                const RemovalReport report = m_remover.removeFolder(root.path + "/" + staging, m_stop, m_sharedKeep);
                outcome = outcomeOf(report);
                freed = report.freedBytes;
                if (outcome != CleaningItemOutcome::removed)
                    ::renameat2(fd, staged.c_str(), fd, name.c_str(), RENAME_NOREPLACE);
            }
            if (outcome != CleaningItemOutcome::removed)
                m_remover.removeFolder(root.path + "/" + staging, {}, m_sharedKeep);
        }
        m_calls.close(fd);
        itemDone(path, outcome, freed);
    }

    void itemDone(const std::string& path, CleaningItemOutcome outcome, quint64 freed) {
        ++m_done;
        m_result.freedBytes += freed;
        if (outcome == CleaningItemOutcome::removed)
            ++m_result.deleted;
        else if (outcome == CleaningItemOutcome::failed)
            ++m_result.failed;
        const double fraction = std::min(1.0, double(m_done) / double(std::max<size_t>(m_itemCount, 1)));
        m_report(QFile::decodeName(QByteArray::fromStdString(path)), outcome, fraction);
    }

    FileSystemCalls& m_calls;
    TreeRemover m_remover;
    const CleaningItemReporter& m_report;
    size_t m_itemCount;
    KeepReasons m_keepReasons;
    KeepReason m_itemKept = KeepReason::none; // the strongest reason an entry of the current item stayed for
    TreeRemover::KeepRule m_sharedKeep = [this](const EntryStatus& entry) {
        const KeepReason reason = m_keepReasons(entry);
        m_itemKept = std::max(m_itemKept, reason);
        return reason != KeepReason::none;
    };
    std::stop_token m_stop;
    size_t m_done = 0;
    CleaningZoneResult m_result;
};

} // namespace

CleaningZoneResult CleaningZoneCleaner::clean(const CleaningTarget& zone, const CleaningItemReporter& report,
                                              std::stop_token stop) const {
    const std::vector<CleaningZoneRoot> roots = CleaningZones::rootsOf(zone, m_calls);
    const bool anyShared = std::any_of(roots.begin(), roots.end(), [](const auto& root) { return root.shared; });
    const KeepReasons sharedKeep = sharedKeepReasons(std::make_shared<const std::optional<HeldFiles>>(
        anyShared ? HeldFiles::read(m_processTable, HeldFiles::kernelSharesTable, m_systemFolder) : std::nullopt));
    std::vector<FolderPlan> plans;
    size_t itemCount = 0;
    for (const CleaningZoneRoot& root : roots) {
        if (!root.accepted)
            continue;
        plans.push_back(listFolder(root, sharedKeep, m_calls));
        itemCount += plans.back().entries.size();
    }
    if (itemCount == 0) {
        report(zone.path, CleaningItemOutcome::none, 1.0);
        return {};
    }
    ZoneRun run(m_calls, report, itemCount, sharedKeep, stop);
    for (const FolderPlan& plan : plans) {
        if (!plan.entries.empty() && !stop.stop_requested())
            run.emptyFolder(plan);
    }
    if (run.itemsDone() == 0)
        report(zone.path, CleaningItemOutcome::none, 1.0);
    return run.result();
}
