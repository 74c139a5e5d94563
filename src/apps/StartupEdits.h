#pragma once

#include "platform/SystemLayout.h"

#include <QString>

#include <optional>

// Why a startup edit did not happen; the description is what the status line shows.
struct StartupEditError {
    QString domain;
    int code = 0;
    QString description;
};

// The changes the startup section makes to a launchd job: stateless, blocking on file I/O and on launchctl, so
// they run on a background pool and never touch the state record. Only a file directly inside one of the launchd
// folders of StartupScanner::folders(), never a symbolic link, is edited.
namespace StartupEdits {

// The startup engine's error domain, shared by the scanner and its edits.
inline const QString errorDomain = QStringLiteral("StartupScanner");
enum ErrorCode { unreadablePlist = 1, unwritablePlist = 2 };

// Rewrites the plist with "Disabled" set (as XML, replacing the file atomically).
std::optional<StartupEditError> setDisabled(const SystemLayout& layout, bool disabled, const QString& plistPath);

// Unloads the job, then deletes its plist for good. A path outside the launchd folders or a folder is refused
// before anything runs; a missing file is reported after the unload was asked.
std::optional<StartupEditError> removeJob(const SystemLayout& layout, const QString& plistPath);

// launchctl <verb> <path>; true when it exited with status 0. A path whose bytes are not valid UTF-8 cannot be
// handed over unchanged, so launchctl is not run for it and the answer is false.
bool runLaunchctl(const SystemLayout& layout, const QString& plistPath, const QString& verb);

} // namespace StartupEdits
