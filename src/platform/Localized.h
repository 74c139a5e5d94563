#pragma once

#include <QString>

// French texts of the localized keys; a key without a text shows as the key itself.
namespace Localized {
QString text(const QString& key);
} // namespace Localized
