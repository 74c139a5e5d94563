#pragma once

#include <QString>

// Kinds of the deep search's background jobs: a newer job of a kind drops the older one's result.
namespace DeepSearchJobKinds {
inline const QString search = QStringLiteral("deepSearch.search");
inline const QString signatureCount = QStringLiteral("deepSearch.signatureCount");
} // namespace DeepSearchJobKinds
