#pragma once

#include <QList>
#include <QString>

// One pending update as the tray menu lists it; the update scan stores a JSON array of these.
struct MenuBarPendingUpdate {
    QString name;
    QString currentVersion;
    QString latestVersion;
    QString platform; // display name of the update source

    bool operator==(const MenuBarPendingUpdate&) const = default;
};

namespace MenuBarPendingUpdates {
// An array of objects with the four keys, each a required string. Anything else gives the empty list.
QList<MenuBarPendingUpdate> decode(const QString& json);
} // namespace MenuBarPendingUpdates
