#pragma once

#include <QString>

// Why an item did not reach the Trash, as the uninstaller reports it.
struct TrashMoveError {
    bool permissionDenied = false; // this user may not take the item from its folder
    QString description;
};
