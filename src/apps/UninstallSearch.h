#pragma once

#include "apps/AppsState.h"

#include <QList>

// The three application lists of the uninstaller, drawn from the inventory by the name search, each in inventory
// order. A ticked application that the search hides is in none of them, yet stays ticked.
struct UninstallerLists {
    QList<InstalledApp> selected;   // matching and ticked
    QList<InstalledApp> matching;   // every application the search lets through
    QList<InstalledApp> unselected; // matching and not ticked

    static UninstallerLists of(const AppsState& apps);
};
