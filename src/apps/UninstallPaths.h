#pragma once

#include "platform/SystemLayout.h"

#include <QString>

// What the uninstaller may take to the Trash.
namespace UninstallPaths {

// Whether the path is, or lies inside, the protected system folder.
bool isProtected(const QString& path, const SystemLayout& layout);

// Why the item may not go to the Trash: a path that is not absolute or holds a "." or ".." step, the root, the
// home folder or a folder above it, or a protected place. Empty when it may.
QString trashRefusal(const QString& path, const SystemLayout& layout);

} // namespace UninstallPaths
