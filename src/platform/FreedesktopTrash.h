#pragma once

#include "platform/Trash.h"

// The freedesktop trash (under $XDG_DATA_HOME/Trash for the home volume) through QFile::moveToTrash.
class FreedesktopTrash final : public Trash {
public:
    TrashOutcome moveToTrash(const QString& path) override;
};
