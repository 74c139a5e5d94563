#pragma once

#include <QString>

// Kinds of the storage section's background jobs: a newer job of a kind drops the older one's result.
namespace StorageJobKinds {
inline const QString scan = QStringLiteral("storage.scan");
} // namespace StorageJobKinds
