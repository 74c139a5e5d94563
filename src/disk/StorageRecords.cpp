/*
 * Translates sort modes to and from their text form and reads the paths of a list out of whichever
 * backing it has, shared store or plain strings.
 */
#include "disk/StorageRecords.h"

#include "disk/StoragePathStore.h"
#include "platform/StoragePaths.h"

#include <algorithm>

QString StorageSortModes::rawValue(StorageSortMode mode) {
    return mode == StorageSortMode::name ? QStringLiteral("name") : QStringLiteral("size");
}

// Compares against rawValue itself, so both directions stay in step; unknown or differently cased
// text gives nothing.
std::optional<StorageSortMode> StorageSortModes::fromRawValue(const QString& raw) {
    for (auto mode : all) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

StoragePathList::StoragePathList(std::shared_ptr<const StoragePathStore> store, quint64 first, quint64 count)
    : m_store(std::move(store)), m_first(first), m_count(count) {}

QString StoragePathList::at(qsizetype index) const {
    if (!m_store)
        return m_plain.at(index);
    return StoragePaths::fromNative(m_store->memberPath(m_first + quint64(index)));
}

QStringList StoragePathList::first(qsizetype count) const {
    QStringList paths;
    // A negative count gives an empty list, one past the end the whole list.
    const qsizetype kept = std::clamp<qsizetype>(count, 0, size());
    paths.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i)
        paths.append(at(i));
    return paths;
}
