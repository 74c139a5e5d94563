#pragma once

#include "apps/InstalledApp.h"
#include "platform/SystemLayout.h"

#include <QList>
#include <QString>

// The walk of the application folders. Stateless and blocking; callable from any thread.
namespace InstalledAppScanner {

// Every ".app" entry of the system and user application folders, largest first, then by name.
QList<InstalledApp> scan(const SystemLayout& layout);

// Logical size of the regular files under a bundle, in units of 2^30 bytes.
double bundleSizeGB(const QString& bundlePath);

// Byte total of the regular files under a folder: hidden entries skipped, packages entered, symbolic links
// neither followed nor counted. 0 when the folder cannot be opened (a link to a folder included).
quint64 folderSizeBytes(const QString& folderPath);

} // namespace InstalledAppScanner
