#pragma once

#include "apps/StartupItem.h"
#include "platform/SystemLayout.h"

#include <QList>
#include <QString>

struct LaunchdFolder {
    QString path;
    QString source; // kind label shown for the items found there
};

// The startup engine's reading side (StartupEdits is the writing side): stateless operations over the three
// launchd folders of the layout. They block on file I/O, so they run on a background pool, and they never touch
// the state record.
namespace StartupScanner {

// User agents, system agents, system daemons: scan order, which is also the order duplicates are settled in.
QList<LaunchdFolder> folders(const SystemLayout& layout);

// The non-Apple jobs of the three folders, enabled first, then by name. Never fails: a folder that cannot be
// listed contributes nothing, a file that cannot be read still gives an enabled record.
QList<StartupItem> scan(const SystemLayout& layout);

QString displayName(const QString& label, const QString& program, const QString& fileName);

} // namespace StartupScanner
