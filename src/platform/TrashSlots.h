#pragma once

#include "platform/Trash.h"

#include <QDateTime>
#include <QString>

// Names in a freedesktop trash folder (<trash>/files and <trash>/info). A name is taken by creating its info
// entry exclusively, so two movers never pick the same one, and a name already used in files/ is never reused,
// so nothing in the trash is ever replaced.
namespace TrashSlots {

// The n-th candidate for a name (n from 1): the name itself, then the number before the first dot that is not
// the leading one ("report.2.tar.gz", ".profile.2", "notes.3"), the way the desktop's file manager numbers its
// duplicates.
QString numberedName(const QString& name, int n);

// Makes sure the trash folder and its files and info folders exist, creating missing ones as this user (mode
// 0700), and that each is a real folder (not a link) owned by this user. Returns the refusal, empty when fine.
QString prepareFolders(const QString& trashFolder);

// Takes a free name for the item (its last path component, numbered when taken) and writes its info entry: the
// original path, escaped as a URL path, and the deletion date in local time.
TrashSlot reserve(const QString& trashFolder, const QString& itemPath, const QDateTime& deletionDate);

// Removes the slot's info entry, unless something now lies at its destination.
void release(const TrashSlot& slot);

} // namespace TrashSlots
