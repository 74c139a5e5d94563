#pragma once

#include "disk/CleaningRecords.h"
#include "disk/CleaningZoneRoot.h"
#include "platform/SystemLayout.h"

#include <QList>

#include <string>
#include <vector>

// The eight cleaning zones of this machine and the folders each one measures and empties.
namespace CleaningZones {

// The eight zones in their fixed order, each measured at 0.
QList<CleaningTarget> table(const SystemLayout& layout);

// The folders a zone empties: the Trash's files/ and info/ (its items and their descriptions), else the zone's
// own folder.
std::vector<std::string> foldersOf(const CleaningTarget& zone);

// Each folder of the zone as it was found.
std::vector<CleaningZoneRoot> rootsOf(const CleaningTarget& zone, FileSystemCalls& calls = FileSystemCalls::system());

// What the zone's folders hold, in bytes (0 for a refused folder).
quint64 measure(const CleaningTarget& zone, FileSystemCalls& calls = FileSystemCalls::system());

} // namespace CleaningZones
