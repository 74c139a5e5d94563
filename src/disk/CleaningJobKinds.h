#pragma once

#include <QString>

// Kinds of the cleaning's background jobs: a newer job of a kind drops the older one's result.
namespace CleaningJobKinds {
inline const QString inventory = QStringLiteral("cleaning.inventory");
inline const QString zone = QStringLiteral("cleaning.zone");
} // namespace CleaningJobKinds
