/*
 * Plays the trash for tests: moves and recycling touch no file and answer from lists and flags,
 * while slots go through the real TrashSlots code in the home trash folder.
 */
#include "support/FakeTrash.h"

#include "platform/FreedesktopTrash.h"
#include "platform/TrashSlots.h"

#include <QDateTime>
#include <QFileInfo>

TrashOutcome FakeTrash::moveToTrash(const QString& path) {
    TrashOutcome outcome;
    // Checked before the general failures, so a path in both lists reports a permission error.
    // Refused paths never reach trashed.
    if (denied.contains(path)) {
        outcome.error = QStringLiteral("permission refused by the test");
        outcome.permissionDenied = true;
        return outcome;
    }
    if (failAll || failing.contains(path)) {
        outcome.error = QStringLiteral("refused by the test");
        return outcome;
    }
    trashed.append(path);
    outcome.moved = true;
    outcome.trashedPath = QStringLiteral("/trash/files/") + QFileInfo(path).fileName();
    return outcome;
}

TrashSlot FakeTrash::reserveSlot(const QString& path) {
    return TrashSlots::reserve(FreedesktopTrash::homeTrashFolder(), path, QDateTime::currentDateTime());
}

void FakeTrash::releaseSlot(const TrashSlot& slot) {
    TrashSlots::release(slot);
}

TrashOutcome FakeTrash::recycle(const QString& path, std::chrono::milliseconds) {
    // Recorded before the answer is chosen, so refused and unanswered requests appear too.
    recycled.append(path);
    TrashOutcome outcome;
    switch (recycleAnswer) {
    case RecycleAnswer::moves:
        outcome.moved = true;
        break;
    case RecycleAnswer::refuses:
        outcome.error = QStringLiteral("recycle refused by the test");
        break;
    case RecycleAnswer::staysSilent:
        outcome.error = QStringLiteral("no answer from the test");
        // The timeout is reported at once; the duration passed in is ignored.
        outcome.timedOut = true;
        break;
    }
    return outcome;
}
