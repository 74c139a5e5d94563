#pragma once

#include "platform/FileSystemCalls.h"

#include <string>

// The folder of a cleaning zone as it may be measured or emptied.
struct CleaningZoneRoot {
    bool accepted = false; // false: the zone measures 0 and nothing in it is touched
    std::string path;      // bytes, absolute, without a trailing slash
    EntryStatus status;    // as the folder was found, not following a link
    // Others may write in the folder (sticky, or writable by group or others): only the user's own top-level
    // entries that are regular files, folders or links on the folder's own mount are measured and removed.
    bool shared = false;
};

namespace CleaningZoneRoots {

// Accepts an absolute path naming a real folder (not a link) owned by the user and neither /, the home folder nor a
// folder above it (ProtectedFolders). With `sharedAllowed` (the temporary zone) a
// sticky folder owned by the administrator, like /tmp, is accepted too, as a shared one.
CleaningZoneRoot check(const std::string& path, bool sharedAllowed, FileSystemCalls& calls = FileSystemCalls::system());

// Once called, every zone root outside this folder is refused. Test programs set it to each test's own temporary
// folder, so no test can reach a real zone; the program never sets it.
void confineTo(const std::string& folder);

} // namespace CleaningZoneRoots
