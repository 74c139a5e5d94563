#pragma once

#include <QString>

// Kinds of the updates section's background jobs: a newer job of a kind drops the older one's result.
namespace UpdatesJobKinds {
inline const QString scan = QStringLiteral("updates.scan");
} // namespace UpdatesJobKinds
