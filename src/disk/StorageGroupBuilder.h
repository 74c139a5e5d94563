#pragma once

#include "disk/StoragePathStore.h"
#include "disk/StorageRecords.h"
#include "platform/ChunkedArray.h"

#include <QtGlobal>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What one worker of a storage walk keeps for the same-size groups, used by one thread at a time: the names of
// its files of a non-zero logical size in blocks, one record per such file, and the folders it met. Files of size
// 0 never group, so they cost nothing here.
struct StorageGroupRecorder {
    // A file's record: its size, the offset of its name in the worker's blocks, and its place in path order among
    // all recorded files of the tree (its rank), given after the walk. Nearly every file is smaller than 4 GiB, and
    // its record then takes 12 bytes instead of 16.
    template <typename Size> struct Record {
        Size sizeBytes;
        quint32 rank;
        quint32 entry;
    };
    using SmallRecord = Record<quint32>;
    using LargeRecord = Record<quint64>;

    struct Folder {
        quint64 parentTag;
        quint64 nameOffset; // in folderNames
        quint32 nameLength;
    };
    // The files recorded for one folder: its records from firstSmall and firstLarge on, its names from firstEntry on.
    struct FileRun {
        quint64 folderTag;
        quint64 firstEntry;
        size_t firstSmall;
        size_t firstLarge;
    };

    // The tag of a subfolder met by `worker` in the folder tagged `parentTag` (the root's tag is 0); tags of
    // different workers never collide.
    quint64 addFolder(int worker, quint64 parentTag, std::string_view name);
    void addFile(quint64 folderTag, quint64 sizeBytes, std::string_view name);

    std::vector<std::unique_ptr<char[]>> blocks; // name entries: a length byte, then the name
    size_t blockUsed = StoragePathStore::blockSize;
    ChunkedArray<SmallRecord> smallRecords;
    ChunkedArray<LargeRecord> largeRecords;
    std::vector<Folder> folders;
    std::string folderNames;
    std::vector<FileRun> runs;
    bool overflow = false; // past a 32-bit limit: the scan gets no groups
};

// Turns what the workers recorded into the same-size groups, largest size first, each group's files in path
// order; empty when the records do not fit the store's 32-bit offsets (some 200 million files). Takes the
// workers' records apart as it goes. `threads` share the work.
QList<StorageDuplicateGroup> buildStorageGroups(std::vector<StorageGroupRecorder*> recorders,
                                                const std::string& rootPath, int threads);
