#pragma once

#include "platform/FileSystemCalls.h"

#include <QtGlobal>

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

struct RemovalFailure {
    std::string path; // bytes
    int error = 0;    // errno value; EXDEV for an entry on another mount, ESTALE for one replaced mid-way
};

struct RemovalReport {
    bool rootAccepted = false; // false: the root was refused (see rootError) and nothing was touched
    int rootError = 0;
    quint64 freedBytes = 0;    // allocated bytes of the regular files whose last name was removed
    qint64 removedEntries = 0; // files, links, folders and other entries removed
    qint64 keptEntries = 0;    // entries the caller chose to keep, with the folders that hold them
    std::vector<RemovalFailure> failures;
    bool stopped = false;
};

// How one entry directly inside an emptied folder went.
struct RemovedItem {
    std::string path;
    bool removed = false; // the entry is gone, with everything inside it
    quint64 freedBytes = 0;
};

// The one remover of the program. It works on descriptors only (openat, unlinkat, O_NOFOLLOW): a symbolic link is
// removed as a link and never followed, a folder replaced after it was listed is left alone, and nothing on
// another device or mount is entered or removed. Deep trees need a bounded number of open descriptors. A root is
// accepted only when it is an absolute path naming a real folder (not a link) owned by the user, and neither /,
// the home folder nor a folder above it (ProtectedFolders). Failures are reported per entry and never stop the removal;
// a stop request does, between two entries.
class TreeRemover {
public:
    explicit TreeRemover(FileSystemCalls& calls = FileSystemCalls::system()) : m_calls(calls) {}

    // Removes everything inside `folder` and keeps the folder; `onItem` is told about each entry directly inside
    // it once that entry is done.
    RemovalReport removeContents(const std::string& folder, std::stop_token stop = {},
                                 const std::function<void(const RemovedItem&)>& onItem = {}) const;
    // Says which entries below the root stay where they are (a folder kept is not entered).
    using KeepRule = std::function<bool(const EntryStatus& entry)>;

    // Removes `folder` with everything inside it but what `keep` keeps; the folders holding a kept entry stay.
    RemovalReport removeFolder(const std::string& folder, std::stop_token stop = {}, const KeepRule& keep = {}) const;

private:
    RemovalReport remove(const std::string& folder, bool keepFolder, const std::stop_token& stop,
                         const std::function<void(const RemovedItem&)>& onItem, const KeepRule& keep) const;

    FileSystemCalls& m_calls;
};
