#pragma once

#include <QString>

// Kinds of the startup section's background jobs: a newer job of a kind drops the older one's result.
namespace StartupJobKinds {

inline const QString scan = QStringLiteral("startup.scan");

// Edits of one item share a kind, so only the newest one's result is applied.
inline QString edit(const QString& plistPath) {
    return QStringLiteral("startup.edit.") + plistPath;
}

} // namespace StartupJobKinds
