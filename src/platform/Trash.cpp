/*
 * Default answers for a trash without slots or file manager: reserving and recycling report an
 * error, releasing does nothing.
 */
#include "platform/Trash.h"

TrashSlot Trash::reserveSlot(const QString&) {
    TrashSlot slot;
    slot.error = QStringLiteral("this trash holds no slots");
    return slot;
}

void Trash::releaseSlot(const TrashSlot&) {}

TrashOutcome Trash::recycle(const QString&, std::chrono::milliseconds) {
    TrashOutcome outcome;
    outcome.error = QStringLiteral("no file manager to recycle through");
    return outcome;
}
