#pragma once

#include <QString>

struct TrashOutcome {
    bool moved = false;
    QString trashedPath; // where the item now lies, when moved
    QString error;       // why not, when not moved
};

// The user's trash. A symbolic link is trashed as the link itself, never its target.
class Trash {
public:
    virtual ~Trash() = default;
    virtual TrashOutcome moveToTrash(const QString& path) = 0;
};
