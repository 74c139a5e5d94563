#pragma once

#include "platform/FileSystemCalls.h"

#include <QtGlobal>

#include <string>

#include <sys/types.h>

struct FolderSizeOptions {
    // Whether a path naming a symbolic link to a folder is measured; links below it never are.
    bool followRootLink = true;
    // A shared folder: only top-level entries owned by `owner` count.
    bool ownTopLevelEntriesOnly = false;
    uid_t owner = 0;
};

namespace FolderAllocatedSize {

// The bytes that the regular files of a folder tree occupy on disk. Hidden entries (names starting with a dot)
// neither count nor are entered, links add nothing, a file with several names counts once, and folders on
// another mount are left out. A missing path, a plain file and an unreadable folder measure 0; an unreadable
// entry is skipped. Safe to call from any thread.
quint64 measure(const std::string& path, const FolderSizeOptions& options = {},
                FileSystemCalls& calls = FileSystemCalls::system());

} // namespace FolderAllocatedSize
