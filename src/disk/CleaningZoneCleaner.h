#pragma once

#include "disk/CleaningRecords.h"
#include "platform/FileSystemCalls.h"

#include <stop_token>
#include <string>
#include <utility>

// Empties one cleaning zone, off the main thread: every entry directly inside the zone's folders goes, hidden
// ones included, through the one remover (links removed as links, nothing on another mount). A shared folder
// (like /tmp) holds what running programs use: there only the user's own links, and regular files and folders no
// process uses (held open by any thread, mapped, watched, a working or root folder, a loop device's backing file),
// go, at any depth of the user's own folders, and then the folders left empty; sockets, pipes, other users' entries
// and what is in use stay, with the folders holding them, and a top-level item that stays is reported as kept, with
// why. Freed bytes count what was really removed. A stop ends the run between two entries.
class CleaningZoneCleaner {
public:
    // `processTable` and `systemFolder`: where what running processes and the kernel use is read (/proc, /sys).
    explicit CleaningZoneCleaner(FileSystemCalls& calls = FileSystemCalls::system(), std::string processTable = "/proc",
                                 std::string systemFolder = "/sys")
        : m_calls(calls), m_processTable(std::move(processTable)), m_systemFolder(std::move(systemFolder)) {}

    CleaningZoneResult clean(const CleaningTarget& zone, const CleaningItemReporter& report,
                             std::stop_token stop = {}) const;

private:
    FileSystemCalls& m_calls;
    std::string m_processTable;
    std::string m_systemFolder;
};
