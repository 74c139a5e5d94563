// The orderings of the storage lists: the volume list and the display order of the largest files.
#include "app/ContentView.h"

#include <QCollator>
#include <QLocale>

namespace {

// Case-insensitive comparison in the user's locale; the collator is built once (building one loads the
// locale's collation tables) and both orderings run on the main thread.
int localizedCaseInsensitiveCompare(const QString& a, const QString& b) {
    static const QCollator collator = [] {
        QCollator made{QLocale()};
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(a, b);
}

} // namespace

bool ContentView::diskOrdering(const StorageDisk& first, const StorageDisk& second) {
    if (first.usedBytes() != second.usedBytes())
        return first.usedBytes() > second.usedBytes();
    return localizedCaseInsensitiveCompare(first.name, second.name) < 0;
}

bool ContentView::largestFileOrdering(const StorageFileHit& first, const StorageFileHit& second) const {
    const bool ascending = m_storage.storageSortAscending;
    const auto bySize = [&]() -> std::optional<bool> {
        if (first.sizeBytes == second.sizeBytes)
            return std::nullopt;
        return ascending ? first.sizeBytes < second.sizeBytes : first.sizeBytes > second.sizeBytes;
    };
    const auto byPath = [&]() -> std::optional<bool> {
        const int order = localizedCaseInsensitiveCompare(first.path, second.path);
        if (order == 0)
            return std::nullopt;
        return ascending ? order < 0 : order > 0;
    };
    const auto primary = m_storage.storageSortMode == StorageSortMode::size ? bySize() : byPath();
    if (primary)
        return *primary;
    return (m_storage.storageSortMode == StorageSortMode::size ? byPath() : bySize()).value_or(false);
}
