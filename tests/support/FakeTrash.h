#pragma once

#include "platform/Trash.h"

#include <QSet>
#include <QStringList>

// Records the paths without touching them. Paths listed in failing, or every path when failAll is set, are refused.
class FakeTrash final : public Trash {
public:
    TrashOutcome moveToTrash(const QString& path) override;

    bool failAll = false;
    QSet<QString> failing;
    QStringList trashed; // only the paths reported as moved

    // Slots are real ones, in this test's own home trash (the test program gives each test its own data folder).
    TrashSlot reserveSlot(const QString& path) override;
    void releaseSlot(const TrashSlot& slot) override;
    // The recycle answers as told, without touching the item.
    TrashOutcome recycle(const QString& path, std::chrono::milliseconds wait) override;

    QSet<QString> denied; // refused as a permission error
    enum class RecycleAnswer { moves, refuses, staysSilent };
    RecycleAnswer recycleAnswer = RecycleAnswer::refuses;
    QStringList recycled; // every path the recycle was asked for
};
