#include "disk/StorageScanEngine.h"

#include "disk/StoragePathStore.h"
#include "platform/FileSystemCalls.h"
#include "platform/ScanProgress.h"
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

// A file of a non-zero logical size, kept for the same-size groups. `entry` is the offset of its name in the
// blocks of the worker that listed it; `rank` its place in path order among all such files of the tree.
struct FileRecord {
    quint64 sizeBytes;
    quint32 rank;
    quint32 entry;
};

struct FolderRecord {
    quint64 parentTag;
    quint64 nameOffset;
    quint32 nameLength;
};

// The files one worker recorded for one folder: its records from firstRecord on, its names from firstEntry on.
struct FileRun {
    quint64 folderTag;
    quint64 firstEntry;
    size_t firstRecord;
};

// A worker's entry offsets are 32-bit, which bounds its blocks.
constexpr size_t largestBlockCount = (size_t(1) << 32) / StoragePathStore::blockSize;

struct alignas(64) WorkerState {
    qint64 counted = 0;
    std::vector<Candidate> candidates;
    std::optional<Candidate> floor; // a file not ranking before this one can no longer reach the top N
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t blockUsed = StoragePathStore::blockSize;
    ChunkedArray<FileRecord> records;
    std::vector<FolderRecord> folders;
    std::string folderNames;
    std::vector<FileRun> runs;
    bool overflow = false;
};

std::string childPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

// Runs body(index, worker) for every index below count, shared out one index at a time.
template <typename Body> void forEachIndex(size_t count, int workers, const Body& body) {
    std::atomic<size_t> next{0};
    WorkerTeam::run(workers, [&](int worker) {
        for (size_t index = next++; index < count; index = next++)
            body(index, worker);
    });
}

// Group ids are unique within a scan and, from a random base, across scans; one random id per group would cost
// a read of the system's random source per group.
QUuid groupId(const QUuid& base, quint64 index) {
    QUuid id = base;
    quint64 node = 0;
    for (int i = 2; i < 8; ++i)
        node = (node << 8) | id.data4[i];
    node += index;
    for (int i = 7; i >= 2; --i, node >>= 8)
        id.data4[i] = uchar(node & 0xFF);
    return id;
}

class ScanVisitor : public WalkVisitor {
public:
    ScanVisitor(int topFileCount, bool findDuplicates, ScanProgress* progress, const StorageScanEngine::Progress* calls)
        : m_topFileCount(topFileCount), m_findDuplicates(findDuplicates), m_progress(progress), m_calls(calls) {}

    void begin(int workers) override { m_workers = std::vector<WorkerState>(size_t(workers)); }
    void visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) override;

    std::vector<WorkerState>& workers() { return m_workers; }
    QList<StorageFileHit> largestFiles();

private:
    void offer(WorkerState& state, quint64 sizeBytes, std::string_view folder, std::string_view name) const;
    quint64 addFolder(WorkerState& state, int worker, quint64 parentTag, std::string_view name) const;
    void record(WorkerState& state, quint64 folderTag, quint64 sizeBytes, std::string_view name) const;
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
        if (entry.enter && m_findDuplicates)
            entry.tag = addFolder(state, worker, folder.tag, entry.name);
        if (!entry.hasStatus || !S_ISREG(entry.status.mode))
            continue;
        ++counted;
        lastName = entry.name;
        const quint64 logical = entry.status.size;
        offer(state, std::max(logical, entry.status.blocks * 512), folder.path, entry.name);
        if (m_findDuplicates && logical > 0)
            record(state, folder.tag, logical, entry.name);
    }
    state.counted += counted;
    if (counted > 0)
        report(counted, folder.path, lastName);
}

// Keeps the N largest files of this worker. The buffer is cut back to N whenever it passes 4N; after a cut a file
// that does not rank before the N-th kept one can never enter the final list, so its path is never built.
void ScanVisitor::offer(WorkerState& state, quint64 sizeBytes, std::string_view folder, std::string_view name) const {
    if (m_topFileCount <= 0 || (state.floor && sizeBytes < state.floor->sizeBytes))
        return;
    Candidate candidate{sizeBytes, childPath(folder, name)};
    if (state.floor && !ranksBefore(candidate, *state.floor))
        return;
    state.candidates.push_back(std::move(candidate));
    if (state.candidates.size() > size_t(4) * size_t(m_topFileCount)) {
        std::sort(state.candidates.begin(), state.candidates.end(), ranksBefore);
        state.candidates.resize(size_t(m_topFileCount));
        state.floor = state.candidates.back();
    }
}

quint64 ScanVisitor::addFolder(WorkerState& state, int worker, quint64 parentTag, std::string_view name) const {
    if (state.folders.size() >= 0xFFFFFFF0u) {
        state.overflow = true;
        return 0;
    }
    state.folders.push_back({parentTag, quint64(state.folderNames.size()), quint32(name.size())});
    state.folderNames.append(name);
    return (quint64(worker) << 32) | quint64(state.folders.size());
}

void ScanVisitor::record(WorkerState& state, quint64 folderTag, quint64 sizeBytes, std::string_view name) const {
    const size_t needed = 1 + name.size();
    if (state.blockUsed + needed > StoragePathStore::blockSize) {
        if (state.blocks.size() >= largestBlockCount || state.records.size() >= 0xFFFFFFF0u) {
            state.overflow = true;
            return;
        }
        state.blocks.emplace_back(new char[StoragePathStore::blockSize]);
        state.blockUsed = 0;
    }
    const quint64 entry = quint64(state.blocks.size() - 1) * StoragePathStore::blockSize + state.blockUsed;
    char* at = state.blocks.back().get() + state.blockUsed;
    at[0] = char(static_cast<unsigned char>(name.size()));
    if (!name.empty())
        std::memcpy(at + 1, name.data(), name.size());
    state.blockUsed += needed;
    if (state.runs.empty() || state.runs.back().folderTag != folderTag)
        state.runs.push_back({folderTag, entry, state.records.size()});
    state.records.push_back({sizeBytes, 0, quint32(entry)});
}

void ScanVisitor::report(qint64 counted, std::string_view folder, std::string_view name) {
    if (!m_progress)
        return;
    m_progress->addCounted(counted);
    if (!m_progress->pathDue())
        return;
    std::string path = childPath(folder, name);
    if (m_calls) {
        std::unique_lock guard(m_callLock, std::try_to_lock);
        if (guard.owns_lock())
            (*m_calls)(StorageScanEngine::progressFraction(m_progress->read().counted),
                       StoragePaths::fromNative(QByteArrayView(path.data(), qsizetype(path.size()))));
    }
    m_progress->offerPath(std::move(path));
}

QList<StorageFileHit> ScanVisitor::largestFiles() {
    std::vector<Candidate> all;
    for (WorkerState& state : m_workers) {
        std::move(state.candidates.begin(), state.candidates.end(), std::back_inserter(all));
        state.candidates = {};
    }
    std::sort(all.begin(), all.end(), ranksBefore);
    QList<StorageFileHit> hits;
    const size_t kept = std::min(all.size(), size_t(std::max(m_topFileCount, 1)));
    for (size_t i = 0; i < kept; ++i)
        hits.append(StorageFileHit{QUuid::createUuid(), all[i].sizeBytes,
                                   StoragePaths::fromNative(QByteArrayView(all[i].path.data(), all[i].path.size()))});
    return hits;
}

// Turns what the workers recorded into the same-size groups. Every recorded file gets a rank: its place in path
// order, found by sorting each folder's names once and numbering the tree depth first. Records then sort on
// (size, rank), integers only, and each size held by two or more files becomes a span of one array of entries.
class GroupBuilder {
public:
    GroupBuilder(std::vector<WorkerState>& workers, const std::string& rootPath, int threads)
        : m_workers(workers), m_threads(threads), m_store(std::make_shared<StoragePathStore>(rootPath)) {}

    QList<StorageDuplicateGroup> build();

private:
    struct FolderFiles {
        size_t worker = 0;
        size_t first = 0;
        size_t count = 0;
    };
    struct Item {
        std::string_view name;
        size_t index;   // a record among its folder's files, or a folder id
        quint32 origin; // which of the folders sorted together holds the item
        bool folder;
    };
    struct Span {
        quint64 sizeBytes;
        quint64 first;
        quint64 count;
    };

    void collectNames();
    quint32 folderId(quint64 tag) const {
        return tag == 0 ? 0 : m_folderBase[tag >> 32] + quint32(tag & 0xFFFFFFFFu) - 1;
    }
    void linkFolders();
    void rankFolder(quint32 folder, std::vector<Item>& items, std::vector<std::u16string>& keys);
    void rankTogether(const std::vector<quint32>& folders);
    void addItems(quint32 folder, quint32 origin, std::vector<Item>& items) const;
    bool sortItems(std::vector<Item>& items, std::vector<std::u16string>& keys, bool withKeys) const;
    void numberItems(const std::vector<Item>& items, const std::vector<std::u16string>& keys,
                     const std::vector<quint32>& origins);
    void mergeRecords(std::vector<Span>& spans);
    FileRecord& recordOf(const FolderFiles& files, size_t index) {
        return m_workers[files.worker].records[files.first + index];
    }

    std::vector<WorkerState>& m_workers;
    const int m_threads;
    std::shared_ptr<StoragePathStore> m_store;
    std::vector<quint64> m_entryBase;  // per worker: where its blocks start among the store's
    std::vector<quint32> m_folderBase; // per worker: the id of its first folder
    std::vector<FolderFiles> m_files;  // per folder
    std::vector<quint32> m_childStart; // per folder, into m_children
    std::vector<quint32> m_children;
    std::vector<quint32> m_order; // parents before children
    std::vector<quint32> m_subtreeFiles;
    std::vector<quint32> m_base;  // first rank of a folder's subtree, relative to its parent's until linked
    std::vector<char> m_together; // folders whose subfolders include names that compose alike
};

QList<StorageDuplicateGroup> GroupBuilder::build() {
    collectNames();
    linkFolders();
    forEachIndex(m_store->folderCount(), m_threads, [&](size_t folder, int) {
        thread_local std::vector<Item> items;
        thread_local std::vector<std::u16string> keys;
        rankFolder(quint32(folder), items, keys);
    });
    for (const quint32 folder : m_order) {
        if (m_together[folder])
            rankTogether({folder});
    }
    for (size_t i = 1; i < m_order.size(); ++i) {
        const quint32 folder = m_order[i];
        m_base[folder] += m_base[m_store->folderParent(folder)];
    }
    std::vector<std::span<FileRecord>> chunks;
    for (WorkerState& state : m_workers) {
        for (size_t i = 0; i < state.records.chunkCount(); ++i)
            chunks.push_back(state.records.chunk(i));
    }
    forEachIndex(m_store->folderCount(), m_threads, [&](size_t folder, int) {
        const FolderFiles& files = m_files[folder];
        for (size_t i = 0; i < files.count; ++i)
            recordOf(files, i).rank += m_base[folder];
    });
    forEachIndex(chunks.size(), m_threads, [&](size_t chunk, int) {
        std::sort(chunks[chunk].begin(), chunks[chunk].end(), [](const FileRecord& a, const FileRecord& b) {
            return a.sizeBytes != b.sizeBytes ? a.sizeBytes < b.sizeBytes : a.rank < b.rank;
        });
    });
    std::vector<Span> spans;
    mergeRecords(spans);

    const std::shared_ptr<const StoragePathStore> store = std::move(m_store);
    const QUuid base = QUuid::createUuid();
    QList<StorageDuplicateGroup> groups;
    groups.reserve(qsizetype(spans.size()));
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
        groups.append(StorageDuplicateGroup{groupId(base, quint64(groups.size())), span->sizeBytes,
                                            StoragePathList(store, span->first, span->count)});
    return groups;
}

// Moves every worker's names into the store and gives every folder its id in the store.
void GroupBuilder::collectNames() {
    m_entryBase.resize(m_workers.size());
    m_folderBase.resize(m_workers.size());
    quint32 nextFolder = 1;
    for (size_t w = 0; w < m_workers.size(); ++w) {
        WorkerState& state = m_workers[w];
        m_entryBase[w] = quint64(m_store->blocks().size()) * StoragePathStore::blockSize;
        for (auto& block : state.blocks)
            m_store->blocks().push_back(std::move(block));
        state.blocks.clear();
        m_folderBase[w] = nextFolder;
        nextFolder += quint32(state.folders.size());
    }
    m_files.resize(nextFolder);
    for (size_t w = 0; w < m_workers.size(); ++w) {
        WorkerState& state = m_workers[w];
        for (const FolderRecord& folder : state.folders)
            m_store->addFolder(folderId(folder.parentTag),
                               std::string_view(state.folderNames).substr(folder.nameOffset, folder.nameLength));
        state.folders = {};
        state.folderNames = {};
        for (size_t r = 0; r < state.runs.size(); ++r) {
            const FileRun& run = state.runs[r];
            const size_t end = r + 1 < state.runs.size() ? state.runs[r + 1].firstRecord : state.records.size();
            m_store->addRun(m_entryBase[w] + run.firstEntry, folderId(run.folderTag));
            m_files[folderId(run.folderTag)] = {w, run.firstRecord, end - run.firstRecord};
        }
        state.runs = {};
    }
}

// Children lists, an order with parents first, and the number of recorded files below each folder.
void GroupBuilder::linkFolders() {
    const size_t count = m_store->folderCount();
    m_childStart.assign(count + 1, 0);
    for (quint32 folder = 1; folder < count; ++folder)
        ++m_childStart[m_store->folderParent(folder) + 1];
    std::partial_sum(m_childStart.begin(), m_childStart.end(), m_childStart.begin());
    m_children.resize(count > 0 ? count - 1 : 0);
    std::vector<quint32> filled(m_childStart.begin(), m_childStart.end() - 1);
    for (quint32 folder = 1; folder < count; ++folder)
        m_children[filled[m_store->folderParent(folder)]++] = folder;

    m_order.clear();
    m_order.reserve(count);
    m_order.push_back(0);
    for (size_t i = 0; i < m_order.size(); ++i) {
        const quint32 folder = m_order[i];
        for (quint32 c = m_childStart[folder]; c < m_childStart[folder + 1]; ++c)
            m_order.push_back(m_children[c]);
    }
    m_subtreeFiles.assign(count, 0);
    for (size_t i = m_order.size(); i-- > 0;) {
        const quint32 folder = m_order[i];
        m_subtreeFiles[folder] += quint32(m_files[folder].count);
        if (folder != 0)
            m_subtreeFiles[m_store->folderParent(folder)] += m_subtreeFiles[folder];
    }
    m_base.assign(count, 0);
    m_together.assign(count, 0);
}

// Numbers one folder's files and subfolders in path order, relative to the folder's own first rank.
void GroupBuilder::rankFolder(quint32 folder, std::vector<Item>& items, std::vector<std::u16string>& keys) {
    items.clear();
    addItems(folder, 0, items);
    if (sortItems(items, keys, false))
        m_together[folder] = 1; // numbered by rankTogether() once every folder is done
    else
        numberItems(items, keys, {folder});
}

// Subfolders whose names compose alike ("\u00e9" and "e\u0301") hold paths that interleave in path order, so
// their contents are numbered as one folder; their paths tie only on their bytes, which order them by folder.
void GroupBuilder::rankTogether(const std::vector<quint32>& folders) {
    std::vector<Item> items;
    std::vector<std::u16string> keys;
    for (quint32 origin = 0; origin < folders.size(); ++origin) {
        addItems(folders[origin], origin, items);
        m_together[folders[origin]] = 0;
    }
    sortItems(items, keys, true);
    numberItems(items, keys, folders);
}

void GroupBuilder::addItems(quint32 folder, quint32 origin, std::vector<Item>& items) const {
    const FolderFiles& files = m_files[folder];
    const WorkerState& state = m_workers[files.worker];
    for (size_t i = 0; i < files.count; ++i)
        items.push_back(
            {m_store->entryName(m_entryBase[files.worker] + state.records[files.first + i].entry), i, origin, false});
    for (quint32 c = m_childStart[folder]; c < m_childStart[folder + 1]; ++c)
        items.push_back({m_store->folderName(m_children[c]), m_children[c], origin, true});
}

// Sorts items in path order. A folder's path goes on with a slash, so its name sorts as if it ended with one:
// "a/b" comes after "a-c". Names that are not plain text are compared by their keys, which are then left in
// `keys` in the items' order. True when two subfolders have names that compose alike.
bool GroupBuilder::sortItems(std::vector<Item>& items, std::vector<std::u16string>& keys, bool withKeys) const {
    const auto suffixedLess = [](const Item& a, const Item& b) {
        const size_t common = std::min(a.name.size(), b.name.size());
        const int order = std::memcmp(a.name.data(), b.name.data(), common);
        if (order != 0 || a.name.size() == b.name.size())
            return order < 0;
        const int nextA = a.name.size() > common ? static_cast<unsigned char>(a.name[common]) : (a.folder ? '/' : -1);
        const int nextB = b.name.size() > common ? static_cast<unsigned char>(b.name[common]) : (b.folder ? '/' : -1);
        return nextA < nextB;
    };
    keys.clear();
    if (!withKeys && std::all_of(items.begin(), items.end(),
                                 [](const Item& item) { return StoragePaths::isPlainText(item.name); })) {
        std::sort(items.begin(), items.end(), suffixedLess);
        return false;
    }
    std::vector<std::u16string> unsorted;
    for (const Item& item : items) {
        unsorted.push_back(StoragePaths::orderKey(item.name));
        if (item.folder)
            unsorted.back().push_back(u'/');
    }
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (unsorted[a] != unsorted[b])
            return unsorted[a] < unsorted[b];
        if (items[a].origin != items[b].origin)
            return items[a].origin < items[b].origin;
        return suffixedLess(items[a], items[b]);
    });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    bool together = false;
    for (size_t i : order) {
        together =
            together || (!sorted.empty() && sorted.back().folder && items[i].folder && keys.back() == unsorted[i]);
        sorted.push_back(items[i]);
        keys.push_back(std::move(unsorted[i]));
    }
    items.swap(sorted);
    return together;
}

// Gives files their rank and subfolders their first rank, counting from the first rank of `origins`, which all
// share it. Subfolders whose keys are equal share one first rank too and are numbered together.
void GroupBuilder::numberItems(const std::vector<Item>& items, const std::vector<std::u16string>& keys,
                               const std::vector<quint32>& origins) {
    std::vector<std::vector<quint32>> together;
    quint32 rank = 0;
    for (size_t i = 0; i < items.size();) {
        if (!items[i].folder) {
            const FolderFiles& files = m_files[origins[items[i].origin]];
            recordOf(files, items[i].index).rank = rank++;
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < items.size() && items[end].folder && !keys.empty() && keys[end] == keys[i])
            ++end;
        quint32 files = 0;
        for (size_t j = i; j < end; ++j) {
            m_base[items[j].index] = rank;
            files += m_subtreeFiles[items[j].index];
        }
        rank += files;
        if (end - i >= 2) {
            together.emplace_back();
            for (size_t j = i; j < end; ++j)
                together.back().push_back(quint32(items[j].index));
        }
        i = end;
    }
    for (const std::vector<quint32>& folders : together)
        rankTogether(folders);
}

// Merges the sorted record chunks of all workers in (size, rank) order, keeping the entries of sizes held by two
// or more files.
void GroupBuilder::mergeRecords(std::vector<Span>& spans) {
    struct Cursor {
        const FileRecord* at;
        const FileRecord* end;
        quint64 entryBase;
    };
    const auto later = [](const Cursor& a, const Cursor& b) {
        return a.at->sizeBytes != b.at->sizeBytes ? a.at->sizeBytes > b.at->sizeBytes : a.at->rank > b.at->rank;
    };
    std::vector<Cursor> heap;
    for (size_t w = 0; w < m_workers.size(); ++w) {
        for (size_t i = 0; i < m_workers[w].records.chunkCount(); ++i) {
            const std::span<FileRecord> chunk = m_workers[w].records.chunk(i);
            if (!chunk.empty())
                heap.push_back({chunk.data(), chunk.data() + chunk.size(), m_entryBase[w]});
        }
    }
    std::make_heap(heap.begin(), heap.end(), later);
    ChunkedArray<quint64>& members = m_store->members();
    quint64 runSize = 0;
    quint64 runStart = 0;
    const auto closeRun = [&] {
        const quint64 length = members.size() - runStart;
        if (length == 1)
            members.pop_back();
        else if (length >= 2)
            spans.push_back({runSize, runStart, length});
        runStart = members.size();
    };
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        Cursor& cursor = heap.back();
        if (cursor.at->sizeBytes != runSize) {
            closeRun();
            runSize = cursor.at->sizeBytes;
        }
        members.push_back(cursor.entryBase + cursor.at->entry);
        if (++cursor.at == cursor.end)
            heap.pop_back();
        else
            std::push_heap(heap.begin(), heap.end(), later);
    }
    closeRun();
    for (WorkerState& state : m_workers)
        state.records.clear();
}

bool needsComposition(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x300; });
}

StorageScanResult runScan(FileSystemCalls& calls, int workerCount, const QString& rootPath, int topFileCount,
                          bool findDuplicates, ScanProgress* progress, const StorageScanEngine::Progress* progressCalls,
                          std::stop_token stop) {
    StorageScanResult result;
    std::string root = StoragePaths::toNative(rootPath).toStdString();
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

    std::vector<WorkerState>& workers = visitor.workers();
    result.largestFiles = visitor.largestFiles();
    quint64 records = 0;
    bool overflow = false;
    for (const WorkerState& state : workers) {
        result.scannedFilesCount += state.counted;
        records += state.records.size();
        overflow = overflow || state.overflow;
    }
    result.inaccessibleItemsCount = summary.unreadableFolders;
    result.isPartial = summary.stopped;
    // Ranks and entry offsets are 32-bit: a tree of more than four thousand million sized files gets no groups.
    if (findDuplicates && !summary.stopped && !overflow && records < 0xFFFFFFF0u)
        result.duplicateGroups = GroupBuilder(workers, root, options.workers).build();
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
    ScanProgress slot;
    return runScan(m_calls, m_workers, rootPath, topFileCount, findDuplicates, &slot, progress ? &progress : nullptr,
                   {});
}

double StorageScanEngine::progressFraction(qint64 countedFiles) {
    const double count = double(std::max<qint64>(countedFiles, 10));
    return std::min(std::log10(count) / 7.0 + 0.05, 0.95);
}

StorageDuplicateGroup StorageScanEngine::makeDuplicateGroup(quint64 sizeBytes, QStringList files) {
    std::vector<QString> keys;
    keys.reserve(size_t(files.size()));
    for (const QString& file : files)
        keys.push_back(needsComposition(file) ? file.normalized(QString::NormalizationForm_C) : file);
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
