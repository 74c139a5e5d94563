#pragma once

#include "platform/FileSystemCalls.h"

#include <QtGlobal>

#include <span>
#include <stop_token>
#include <string>
#include <string_view>

// One entry of a listed folder. Names are bytes, valid only during the visit.
struct WalkEntry {
    std::string_view name;
    unsigned char type = 0; // DT_* value, taken from the status when there is one
    bool hasStatus = false;
    EntryStatus status;
    bool enter = false; // a folder on the root's mount; the visitor may clear it to leave the folder out
    quint64 tag = 0;    // the visitor's own value for an entered folder, handed back when that folder is visited
};

// The folder whose entries are being visited: its path bytes (the root as given) and the tag its parent's visit
// gave it (0 for the root).
struct WalkFolder {
    std::string_view path;
    quint64 tag = 0;
};

// Called from several threads at once; `worker` numbers the calling thread (0 up to the count given to begin()),
// so a visitor keeps one set of state per worker and needs no lock of its own.
class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    virtual void begin(int workers) { (void)workers; }
    // A folder's entries in one or more batches, which come one after the other on one worker.
    virtual void visit(int worker, const WalkFolder& folder, std::span<WalkEntry> entries) = 0;
    // A folder that could not be opened, or whose listing failed part way.
    virtual void unreadable(int worker, const WalkFolder& folder, int error) {
        (void)worker, (void)folder, (void)error;
    }
};

struct WalkOptions {
    // Status calls only where the listing leaves the type open or the entry is a folder (for the mount rule).
    bool namesOnly = false;
    // Whether a root given as a symbolic link to a folder is walked; links below the root are never followed.
    bool followRootLink = false;
    // Whether each folder's subfolders are taken in name order (the bytes of the names), so that the threads go
    // through the tree roughly depth first in that order; otherwise in the order the system lists them.
    bool subfoldersInNameOrder = false;
    int workers = 0;          // 0: one per processor, up to the pool's size
    int descriptorBudget = 0; // folders kept open for their subfolders to open from; 0: a share of the limit
    std::stop_token stop;
};

struct WalkSummary {
    bool rootFound = false; // the root exists and is a folder (or a link to one, when followed)
    qint64 unreadableFolders = 0;
    bool stopped = false;
};

// The one folder walker. It lists folders in parallel, each relative to an open descriptor of its parent, never
// follows a symbolic link, never enters a folder on another device or mount than the root's (a bind mount of the
// same file system counts as another mount), and works at any depth with a bounded number of open descriptors.
class TreeWalker {
public:
    explicit TreeWalker(FileSystemCalls& calls = FileSystemCalls::system()) : m_calls(calls) {}

    WalkSummary walk(const std::string& rootPath, WalkVisitor& visitor, const WalkOptions& options = {}) const;

private:
    FileSystemCalls& m_calls;
};
