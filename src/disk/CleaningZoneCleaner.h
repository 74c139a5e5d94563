#pragma once

#include "disk/CleaningRecords.h"
#include "platform/FileSystemCalls.h"

// Empties one cleaning zone, off the main thread: every entry directly inside the zone's folders goes, hidden
// ones included, through the one remover (links removed as links, nothing on another mount). In a shared folder
// only the user's own regular files, folders and links are touched. Freed bytes count what was really removed.
class CleaningZoneCleaner {
public:
    explicit CleaningZoneCleaner(FileSystemCalls& calls = FileSystemCalls::system()) : m_calls(calls) {}

    CleaningZoneResult clean(const CleaningTarget& zone, const CleaningItemReporter& report) const;

private:
    FileSystemCalls& m_calls;
};
