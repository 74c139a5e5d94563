/*
 * Builds an InstalledApp for tests from a name, a size and a removable flag.
 */
#pragma once

#include "apps/InstalledApp.h"

// An installed application as the scanner would list it.
inline InstalledApp app(const char* name, double sizeGB, bool canRemove = true) {
    InstalledApp made;
    made.name = QString::fromUtf8(name);
    made.sizeGB = sizeGB;
    made.canRemove = canRemove;
    // The flag picks the folder, and the path follows from it: "Safari" with canRemove false
    // becomes /System/Applications/Safari.app.
    made.locationHint = canRemove ? QStringLiteral("/Applications") : QStringLiteral("/System/Applications");
    made.path = made.locationHint + QLatin1Char('/') + made.name + QStringLiteral(".app");
    return made;
}
