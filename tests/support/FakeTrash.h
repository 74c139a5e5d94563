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
};
