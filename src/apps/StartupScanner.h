#pragma once

#include "apps/StartupItem.h"
#include "platform/SystemLayout.h"

#include <QList>
#include <QString>

#include <optional>

// Why a startup edit did not happen; the description is what the status line shows.
struct StartupEditError {
    QString domain;
    int code = 0;
    QString description;
};

struct LaunchdFolder {
    QString path;
    QString source; // kind label shown for the items found there
};

// The startup engine: stateless operations over the three launchd folders of the layout. They block on file
// I/O and on launchctl, so they run on a background pool, and they never touch the state record.
namespace StartupScanner {

inline const QString errorDomain = QStringLiteral("StartupScanner");
enum ErrorCode { unreadablePlist = 1, unwritablePlist = 2 };

// User agents, system agents, system daemons: scan order, which is also the order duplicates are settled in.
QList<LaunchdFolder> folders(const SystemLayout& layout);

// The non-Apple jobs of the three folders, enabled first, then by name. Never fails: a folder that cannot be
// listed contributes nothing, a file that cannot be read still gives an enabled record.
QList<StartupItem> scan(const SystemLayout& layout);

// Rewrites the plist with "Disabled" set (as XML, replacing the file atomically). Only a file directly inside
// one of the launchd folders, never a symbolic link, is edited.
std::optional<StartupEditError> setDisabled(const SystemLayout& layout, bool disabled, const QString& plistPath);

// Unloads the job, then deletes its plist for good. A path outside the launchd folders or a folder is refused
// before anything runs; a missing file is reported after the unload was asked.
std::optional<StartupEditError> removeJob(const SystemLayout& layout, const QString& plistPath);

// launchctl <verb> <path>; true when it exited with status 0. A path whose bytes are not valid UTF-8 cannot be
// handed over unchanged, so launchctl is not run for it and the answer is false.
bool runLaunchctl(const SystemLayout& layout, const QString& plistPath, const QString& verb);

QString displayName(const QString& label, const QString& program, const QString& fileName);

} // namespace StartupScanner
