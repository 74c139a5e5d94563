#include "disk/StorageGroupBuilder.h"

#include "platform/StoragePaths.h"
#include "platform/WorkerTeam.h"

#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <span>

namespace {

using SmallRecord = StorageGroupRecorder::SmallRecord;
using LargeRecord = StorageGroupRecorder::LargeRecord;

// Name offsets are 32-bit, which bounds the blocks of a worker and of the whole store.
constexpr size_t largestBlockCount = (size_t(1) << 32) / StoragePathStore::blockSize;
constexpr size_t largestRecordCount = 0xFFFFFFF0u;

template <typename R> bool recordBefore(const R& a, const R& b) {
    return a.sizeBytes != b.sizeBytes ? a.sizeBytes < b.sizeBytes : a.rank < b.rank;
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

// Turns what the workers recorded into the same-size groups. Every recorded file gets a rank: its place in path
// order, found by sorting each folder's names once and numbering the tree depth first. Records then sort on
// (size, rank), integers only, and each size held by two or more files becomes a span of one array of entries.
class GroupBuilder {
public:
    GroupBuilder(std::vector<StorageGroupRecorder*> workers, const std::string& rootPath, int threads)
        : m_workers(std::move(workers)), m_threads(threads), m_store(std::make_shared<StoragePathStore>(rootPath)) {}

    QList<StorageDuplicateGroup> build();

private:
    struct FolderFiles {
        size_t worker = 0;
        size_t firstSmall = 0;
        size_t smallCount = 0;
        size_t firstLarge = 0;
        size_t largeCount = 0;
        size_t count() const { return smallCount + largeCount; }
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
    void rankFiles();
    void sortRecords();
    void rankFolder(quint32 folder, std::vector<Item>& items, std::vector<std::u16string>& keys);
    void rankTogether(const std::vector<quint32>& folders);
    void addItems(quint32 folder, quint32 origin, std::vector<Item>& items) const;
    bool sortItems(std::vector<Item>& items, std::vector<std::u16string>& keys, bool withKeys) const;
    void numberItems(const std::vector<Item>& items, const std::vector<std::u16string>& keys,
                     const std::vector<quint32>& origins);
    void mergeRecords(std::vector<Span>& spans);
    // The file `index` of a folder: its small records first, then its large ones.
    quint32& rankOf(const FolderFiles& files, size_t index) {
        StorageGroupRecorder& state = *m_workers[files.worker];
        return index < files.smallCount ? state.smallRecords[files.firstSmall + index].rank
                                        : state.largeRecords[files.firstLarge + index - files.smallCount].rank;
    }
    quint32 entryOf(const FolderFiles& files, size_t index) const {
        const StorageGroupRecorder& state = *m_workers[files.worker];
        return index < files.smallCount ? state.smallRecords[files.firstSmall + index].entry
                                        : state.largeRecords[files.firstLarge + index - files.smallCount].entry;
    }
    template <typename R>
    void mergeChunks(ChunkedArray<R> StorageGroupRecorder::*records, std::vector<Span>& spans, quint64& runSize,
                     quint64& runStart);

    std::vector<StorageGroupRecorder*> m_workers;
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
    rankFiles();
    sortRecords();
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

// Gives every recorded file its rank, then lets go of the folder tables, which the rest does not need.
void GroupBuilder::rankFiles() {
    struct Scratch {
        std::vector<Item> items;
        std::vector<std::u16string> keys;
    };
    std::vector<Scratch> scratch(size_t(std::max(m_threads, 1)));
    forEachIndex(m_store->folderCount(), m_threads, [&](size_t folder, int worker) {
        rankFolder(quint32(folder), scratch[size_t(worker)].items, scratch[size_t(worker)].keys);
    });
    scratch.clear();
    for (const quint32 folder : m_order) {
        if (m_together[folder])
            rankTogether({folder});
    }
    for (size_t i = 1; i < m_order.size(); ++i) {
        const quint32 folder = m_order[i];
        m_base[folder] += m_base[m_store->folderParent(folder)];
    }
    forEachIndex(m_store->folderCount(), m_threads, [&](size_t folder, int) {
        const FolderFiles& files = m_files[folder];
        for (size_t i = 0; i < files.count(); ++i)
            rankOf(files, i) += m_base[folder];
    });
    m_files = {};
    m_childStart = {};
    m_children = {};
    m_order = {};
    m_subtreeFiles = {};
    m_base = {};
    m_together = {};
}

void GroupBuilder::sortRecords() {
    std::vector<std::span<SmallRecord>> small;
    std::vector<std::span<LargeRecord>> large;
    for (StorageGroupRecorder* state : m_workers) {
        for (size_t i = 0; i < state->smallRecords.chunkCount(); ++i)
            small.push_back(state->smallRecords.chunk(i));
        for (size_t i = 0; i < state->largeRecords.chunkCount(); ++i)
            large.push_back(state->largeRecords.chunk(i));
    }
    forEachIndex(small.size() + large.size(), m_threads, [&](size_t chunk, int) {
        if (chunk < small.size())
            std::sort(small[chunk].begin(), small[chunk].end(), recordBefore<SmallRecord>);
        else
            std::sort(large[chunk - small.size()].begin(), large[chunk - small.size()].end(),
                      recordBefore<LargeRecord>);
    });
}

// Moves every worker's names into the store and gives every folder its id in the store.
void GroupBuilder::collectNames() {
    m_entryBase.resize(m_workers.size());
    m_folderBase.resize(m_workers.size());
    quint32 nextFolder = 1;
    for (size_t w = 0; w < m_workers.size(); ++w) {
        StorageGroupRecorder& state = *m_workers[w];
        m_entryBase[w] = quint64(m_store->blocks().size()) * StoragePathStore::blockSize;
        for (auto& block : state.blocks)
            m_store->blocks().push_back(std::move(block));
        state.blocks.clear();
        m_folderBase[w] = nextFolder;
        nextFolder += quint32(state.folders.size());
    }
    m_files.resize(nextFolder);
    for (size_t w = 0; w < m_workers.size(); ++w) {
        StorageGroupRecorder& state = *m_workers[w];
        for (const StorageGroupRecorder::Folder& folder : state.folders)
            m_store->addFolder(folderId(folder.parentTag),
                               std::string_view(state.folderNames).substr(folder.nameOffset, folder.nameLength));
        state.folders = {};
        state.folderNames = {};
        for (size_t r = 0; r < state.runs.size(); ++r) {
            const StorageGroupRecorder::FileRun& run = state.runs[r];
            const bool last = r + 1 == state.runs.size();
            const size_t smallEnd = last ? state.smallRecords.size() : state.runs[r + 1].firstSmall;
            const size_t largeEnd = last ? state.largeRecords.size() : state.runs[r + 1].firstLarge;
            m_store->addRun(m_entryBase[w] + run.firstEntry, folderId(run.folderTag));
            m_files[folderId(run.folderTag)] = {w, run.firstSmall, smallEnd - run.firstSmall, run.firstLarge,
                                                largeEnd - run.firstLarge};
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
        m_subtreeFiles[folder] += quint32(m_files[folder].count());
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
    for (size_t i = 0; i < files.count(); ++i)
        items.push_back({m_store->entryName(m_entryBase[files.worker] + entryOf(files, i)), i, origin, false});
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
            rankOf(files, items[i].index) = rank++;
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
// or more files. Every small record's size is below every large one's, so the small ones go first.
void GroupBuilder::mergeRecords(std::vector<Span>& spans) {
    quint64 runSize = 0;
    quint64 runStart = 0;
    mergeChunks(&StorageGroupRecorder::smallRecords, spans, runSize, runStart);
    mergeChunks(&StorageGroupRecorder::largeRecords, spans, runSize, runStart);
    const quint64 length = m_store->members().size() - runStart;
    if (length == 1)
        m_store->members().pop_back();
    else if (length >= 2)
        spans.push_back({runSize, runStart, length});
}

template <typename R>
void GroupBuilder::mergeChunks(ChunkedArray<R> StorageGroupRecorder::*records, std::vector<Span>& spans,
                               quint64& runSize, quint64& runStart) {
    struct Cursor {
        const R* at;
        const R* end;
        quint64 entryBase;
    };
    const auto later = [](const Cursor& a, const Cursor& b) { return recordBefore(*b.at, *a.at); };
    std::vector<Cursor> heap;
    for (size_t w = 0; w < m_workers.size(); ++w) {
        ChunkedArray<R>& array = m_workers[w]->*records;
        for (size_t i = 0; i < array.chunkCount(); ++i) {
            const std::span<R> chunk = array.chunk(i);
            if (!chunk.empty())
                heap.push_back({chunk.data(), chunk.data() + chunk.size(), m_entryBase[w]});
        }
    }
    std::make_heap(heap.begin(), heap.end(), later);
    ChunkedArray<quint32>& members = m_store->members();
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        Cursor& cursor = heap.back();
        if (cursor.at->sizeBytes != runSize) {
            const quint64 length = members.size() - runStart;
            if (length == 1)
                members.pop_back();
            else if (length >= 2)
                spans.push_back({runSize, runStart, length});
            runStart = members.size();
            runSize = cursor.at->sizeBytes;
        }
        members.push_back(quint32(cursor.entryBase + cursor.at->entry));
        if (++cursor.at == cursor.end)
            heap.pop_back();
        else
            std::push_heap(heap.begin(), heap.end(), later);
    }
    for (StorageGroupRecorder* state : m_workers)
        (state->*records).clear();
}

} // namespace

quint64 StorageGroupRecorder::addFolder(int worker, quint64 parentTag, std::string_view name) {
    if (folders.size() >= largestRecordCount) {
        overflow = true;
        return 0;
    }
    folders.push_back({parentTag, quint64(folderNames.size()), quint32(name.size())});
    folderNames.append(name);
    return (quint64(worker) << 32) | quint64(folders.size());
}

void StorageGroupRecorder::addFile(quint64 folderTag, quint64 sizeBytes, std::string_view name) {
    const size_t needed = 1 + name.size();
    if (blockUsed + needed > StoragePathStore::blockSize) {
        if (blocks.size() >= largestBlockCount || smallRecords.size() + largeRecords.size() >= 0xFFFFFFF0u) {
            overflow = true;
            return;
        }
        blocks.emplace_back(new char[StoragePathStore::blockSize]);
        blockUsed = 0;
    }
    const quint64 entry = quint64(blocks.size() - 1) * StoragePathStore::blockSize + blockUsed;
    char* at = blocks.back().get() + blockUsed;
    at[0] = char(static_cast<unsigned char>(name.size()));
    if (!name.empty())
        std::memcpy(at + 1, name.data(), name.size());
    blockUsed += needed;
    if (runs.empty() || runs.back().folderTag != folderTag)
        runs.push_back({folderTag, entry, smallRecords.size(), largeRecords.size()});
    if (sizeBytes <= 0xFFFFFFFFu)
        smallRecords.push_back({quint32(sizeBytes), 0, quint32(entry)});
    else
        largeRecords.push_back({sizeBytes, 0, quint32(entry)});
}

QList<StorageDuplicateGroup> buildStorageGroups(std::vector<StorageGroupRecorder*> recorders,
                                                const std::string& rootPath, int threads) {
    size_t blocks = 0;
    size_t records = 0;
    for (const StorageGroupRecorder* recorder : recorders) {
        if (recorder->overflow)
            return {};
        blocks += recorder->blocks.size();
        records += recorder->smallRecords.size() + recorder->largeRecords.size();
    }
    if (blocks > largestBlockCount || records >= largestRecordCount)
        return {};
    return GroupBuilder(std::move(recorders), rootPath, threads).build();
}
