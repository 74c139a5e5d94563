/*
 * Scans a folder tree on several threads for its largest files and its same-size groups. The walk
 * calls begin once to make one state per worker, then visit fills those states, each worker
 * touching its own, so the file records need no lock. Once the walk has returned, runScan merges
 * the candidates, adds up the counts and hands the group recorders to buildStorageGroups. Both
 * scan overloads end in runScan and differ in how progress leaves it: through a shared
 * ScanProgress, or through calls made from a walking thread.
 */
#include "disk/StorageScanEngine.h"

#include "disk/StorageGroupBuilder.h"
#include "platform/FileSystemCalls.h"
#include "platform/NativePaths.h"
#include "platform/ScanProgress.h"
#include "platform/StoragePaths.h"
#include "platform/TreeWalker.h"
#include "platform/WorkerTeam.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct Candidate {
    quint64 sizeBytes;
    std::string path;
};

// Larger first; equal sizes in path order.
bool ranksBefore(const Candidate& a, const Candidate& b) {
    return a.sizeBytes != b.sizeBytes ? a.sizeBytes > b.sizeBytes : StoragePaths::nativeLess(a.path, b.path);
}

// One worker's results. The 64-byte alignment keeps neighbouring workers' counters off a shared
// cache line on processors with lines of that size, as the states lie side by side in one vector.
struct alignas(64) WorkerState {
    qint64 counted = 0;
    std::vector<Candidate> candidates;
    std::optional<Candidate> floor; // a file not ranking before this one can no longer reach the top N
    StorageGroupRecorder groups;
};

class ScanVisitor : public WalkVisitor {
public:
    ScanVisitor(int topFileCount, bool findDuplicates, ScanProgress* progress, const StorageScanEngine::Progress* calls)
        : m_topFileCount(topFileCount), m_findDuplicates(findDuplicates), m_progress(progress), m_calls(calls) {}

    // Replaces all states, so pointers into the earlier vector end here; visit indexes it by
    // worker number and needs it sized first.
    void begin(int workers) override { m_workers = std::vector<WorkerState>(size_t(workers)); }
    void visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) override;

    std::vector<WorkerState>& workers() { return m_workers; }
    QList<StorageFileHit> largestFiles();

private:
    void offer(WorkerState& state, quint64 sizeBytes, std::string_view folder, std::string_view name) const;
    void report(qint64 counted, std::string_view folder, std::string_view name);

    const int m_topFileCount;
    const bool m_findDuplicates;
    ScanProgress* const m_progress;
    const StorageScanEngine::Progress* const m_calls;
    std::mutex m_callLock;
    std::vector<WorkerState> m_workers;
};

void ScanVisitor::visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) {
    WorkerState& state = m_workers[size_t(worker)];
    qint64 counted = 0;
    std::string_view lastName;
    for (WalkEntry& entry : entries) {
        // Subfolders are tagged before the regular-file test below, which would skip them. The tag
        // ties the subfolder's name to its parent's tag, from which paths are put together later.
        if (entry.enter && m_findDuplicates)
            entry.tag = state.groups.addFolder(worker, folder.tag, entry.name);
        if (!entry.hasStatus || !S_ISREG(entry.status.mode))
            continue;
        ++counted;
        lastName = entry.name;
        const quint64 logical = entry.status.size;
        // Ranking uses the larger of the logical and the allocated size, counted in 512-byte
        // blocks: a 1-byte file with 8 blocks ranks as 4096, while a sparse file ranks by its
        // logical size. Grouping below takes the logical size alone.
        offer(state, std::max(logical, entry.status.blocks * 512), folder.path, entry.name);
        if (m_findDuplicates && logical > 0)
            state.groups.addFile(folder.tag, logical, entry.name);
    }
    state.counted += counted;
    if (counted > 0)
        report(counted, folder.path, lastName);
}

// Keeps the N largest files of this worker. The buffer is cut back to N whenever it passes 4N; after a cut a file
// that does not rank before the N-th kept one can never enter the final list, so its path is never built.
void ScanVisitor::offer(WorkerState& state, quint64 sizeBytes, std::string_view folder, std::string_view name) const {
    // Only a strictly smaller size can be turned away without a path; a tie with the floor is
    // decided by path, so it has to be built first.
    if (m_topFileCount <= 0 || (state.floor && sizeBytes < state.floor->sizeBytes))
        return;
    Candidate candidate{sizeBytes, NativePaths::childPath(folder, name)};
    if (state.floor && !ranksBefore(candidate, *state.floor))
        return;
    state.candidates.push_back(std::move(candidate));
    // With N = 20 the 81st candidate triggers a sort that keeps 20, and 61 more must be accepted
    // before the next one. That spreads the cost of sorting over many files. The factors are
    // widened before multiplying, so a large N does not overflow int.
    if (state.candidates.size() > size_t(4) * size_t(m_topFileCount)) {
        std::sort(state.candidates.begin(), state.candidates.end(), ranksBefore);
        state.candidates.resize(size_t(m_topFileCount));
        // Copied rather than moved, because the N-th candidate also stays in the buffer.
        state.floor = state.candidates.back();
    }
}

// Runs once per visit that counted files, not once per file. The count is added each time, but a
// path is built only when pathDue says so.
void ScanVisitor::report(qint64 counted, std::string_view folder, std::string_view name) {
    if (!m_progress)
        return;
    m_progress->addCounted(counted);
    if (!m_progress->pathDue())
        return;
    std::string path = NativePaths::childPath(folder, name);
    if (m_calls) {
        // Workers never wait for the callback: one that finds another inside it skips its own
        // call, and calls never overlap. The path still goes to the slot below.
        std::unique_lock guard(m_callLock, std::try_to_lock);
        if (guard.owns_lock())
            (*m_calls)(StorageScanEngine::progressFraction(m_progress->read().counted),
                       StoragePaths::fromNative(QByteArrayView(path.data(), qsizetype(path.size()))));
    }
    m_progress->offerPath(std::move(path));
}

// Merges the workers' candidates after the walk. A file among the N largest of the tree is also
// among the N largest of its worker, so the cuts in offer lose none. The buffers are emptied on
// the way, so a second call returns nothing.
QList<StorageFileHit> ScanVisitor::largestFiles() {
    std::vector<Candidate> all;
    for (WorkerState& state : m_workers) {
        std::move(state.candidates.begin(), state.candidates.end(), std::back_inserter(all));
        state.candidates = {};
    }
    std::sort(all.begin(), all.end(), ranksBefore);
    QList<StorageFileHit> hits;
    // The lower bound of 1 keeps a negative N from turning into a huge size_t; for N of 0 or less
    // offer stored nothing, so the result is still empty.
    const size_t kept = std::min(all.size(), size_t(std::max(m_topFileCount, 1)));
    for (size_t i = 0; i < kept; ++i)
        hits.append(StorageFileHit{QUuid::createUuid(), all[i].sizeBytes,
                                   StoragePaths::fromNative(QByteArrayView(all[i].path.data(), all[i].path.size()))});
    return hits;
}

StorageScanResult runScan(FileSystemCalls& calls, int workerCount, const QString& rootPath, int topFileCount,
                          bool findDuplicates, ScanProgress* progress, const StorageScanEngine::Progress* progressCalls,
                          std::stop_token stop) {
    StorageScanResult result;
    std::string root = StoragePaths::toNative(rootPath).toStdString();
    // Drops trailing slashes but leaves the root itself: "/home//" becomes "/home", "/" stays "/".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty())
        return result;

    ScanVisitor visitor(topFileCount, findDuplicates, progress, progressCalls);
    WalkOptions options;
    options.followRootLink = true;
    options.workers = workerCount > 0 ? workerCount : WorkerTeam::defaultSize();
    options.stop = stop;
    const WalkSummary summary = TreeWalker(calls).walk(root, visitor, options);
    if (!summary.rootFound)
        return result;

    result.largestFiles = visitor.largestFiles();
    // These point into the visitor's states, so the visitor must outlive buildStorageGroups.
    std::vector<StorageGroupRecorder*> recorders;
    for (WorkerState& state : visitor.workers()) {
        result.scannedFilesCount += state.counted;
        recorders.push_back(&state.groups);
    }
    result.inaccessibleItemsCount = summary.unreadableFolders;
    result.isPartial = summary.stopped;
    if (findDuplicates && !summary.stopped)
        result.duplicateGroups = buildStorageGroups(std::move(recorders), root, options.workers);
    return result;
}

} // namespace

StorageScanEngine::StorageScanEngine() : m_calls(FileSystemCalls::system()) {}

StorageScanEngine::StorageScanEngine(FileSystemCalls& calls, int workers) : m_calls(calls), m_workers(workers) {}

StorageScanResult StorageScanEngine::scan(const QString& rootPath, int topFileCount, bool findDuplicates,
                                          ScanProgress* progress, std::stop_token stop) const {
    return runScan(m_calls, m_workers, rootPath, topFileCount, findDuplicates, progress, nullptr, std::move(stop));
}

StorageScanResult StorageScanEngine::scan(const QString& rootPath, int topFileCount, bool findDuplicates,
                                          const Progress& progress) const {
    // The slot is needed even though the caller never sees it: report returns at once without one,
    // and the callback would not run. An empty function is passed on as null.
    ScanProgress slot;
    return runScan(m_calls, m_workers, rootPath, topFileCount, findDuplicates, &slot, progress ? &progress : nullptr,
                   {});
}

// A logarithmic guess, since the total is unknown during the walk: 10 files or fewer give about
// 0.19, 10,000 about 0.62, and from roughly two million on it stays at 0.95. The lower bound of 10
// also keeps zero and negative counts out of the logarithm.
double StorageScanEngine::progressFraction(qint64 countedFiles) {
    const double count = double(std::max<qint64>(countedFiles, 10));
    return std::min(std::log10(count) / 7.0 + 0.05, 0.95);
}

// Sorts indices by the composed form of each path, computed once per file, so the group keeps the
// original strings. Paths with equal keys stay in the order given.
StorageDuplicateGroup StorageScanEngine::makeDuplicateGroup(quint64 sizeBytes, QStringList files) {
    std::vector<QString> keys;
    keys.reserve(size_t(files.size()));
    for (const QString& file : files)
        keys.push_back(StoragePaths::composed(file));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return StoragePaths::codePointLess(keys[a], keys[b]); });
    StorageDuplicateGroup group;
    group.sizeBytes = sizeBytes;
    QStringList sorted;
    sorted.reserve(files.size());
    for (qsizetype index : order)
        sorted.append(std::move(files[index]));
    group.files = StoragePathList(std::move(sorted));
    return group;
}
