#pragma once

#include <QString>

#include <chrono>

struct TrashOutcome {
    bool moved = false;
    QString trashedPath;           // where the item now lies, when moved
    QString error;                 // why not, when not moved
    bool permissionDenied = false; // not moved because this user may not take the item from its folder
    bool timedOut = false;         // recycle only: the file manager did not answer within the wait
};

// A free name in the home trash, held by its info entry, for an item that another route (one with more rights
// than this user) moves there itself. Nothing lies at the destination when the slot is handed out.
struct TrashSlot {
    QString destination; // <trash>/files/<name>
    QString infoPath;    // <trash>/info/<name>.trashinfo, already written
    QString error;       // why no slot could be made

    bool isValid() const { return !destination.isEmpty(); }
};

// The user's trash. A symbolic link is trashed as the link itself, never its target.
class Trash {
public:
    virtual ~Trash() = default;
    virtual TrashOutcome moveToTrash(const QString& path) = 0;

    // A slot for the item in the home trash; the trash folders are created as this user when missing and must be
    // real folders this user owns.
    virtual TrashSlot reserveSlot(const QString& path);
    // Gives back a slot whose move did not happen.
    virtual void releaseSlot(const TrashSlot& slot);
    // The same trash through the desktop's file manager, waiting at most `wait` for its answer.
    virtual TrashOutcome recycle(const QString& path, std::chrono::milliseconds wait);
};
