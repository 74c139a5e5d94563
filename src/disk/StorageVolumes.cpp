/*
 * Turns the platform's mounted volumes into the disk list and keeps what depends on it consistent.
 * A refresh reloads the disks, rebuilds the clusters from them, repairs both disk selections, sets
 * the status and marks the two state areas changed. A selection is stored as an id and looked up
 * in the current list when read.
 */
#include "app/ContentView.h"

#include <QSet>

#include <algorithm>

namespace {

// Missing and negative values become 0, so the cast to unsigned cannot wrap.
quint64 nonNegative(const std::optional<qint64>& value) {
    return value && *value > 0 ? quint64(*value) : 0;
}

// "/mnt/data/" gives "data". The root is returned as it is, since cutting after its only slash
// would leave an empty name.
QString lastPathComponent(const QString& path) {
    if (path == QStringLiteral("/"))
        return path;
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// No id counts as not listed, so callers replace an unset selection just like a stale one.
bool listed(const QList<StorageDisk>& disks, const std::optional<QString>& id) {
    return id && std::any_of(disks.begin(), disks.end(), [&](const StorageDisk& disk) { return disk.id == *id; });
}

} // namespace

QList<StorageDisk> ContentView::loadMountedDisks() const {
    QList<StorageDisk> disks;
    QSet<QString> seenPaths;
    const auto volumes = m_platform.mountedVolumes ? m_platform.mountedVolumes() : QList<MountedVolume>{};
    for (const MountedVolume& volume : volumes) {
        if (!volume.valuesReadable || !volume.isVolume)
            continue;
        // A path mounted over twice would give two disks with one id; the first listing stands for both.
        if (seenPaths.contains(volume.path))
            continue;
        seenPaths.insert(volume.path);
        StorageDisk disk;
        disk.id = disk.path = volume.path;
        disk.name = volume.name ? *volume.name : lastPathComponent(volume.path);
        disk.totalBytes = nonNegative(volume.totalBytes);
        disk.availableBytes = nonNegative(volume.availableBytes);
        disks.append(disk);
    }
    // Disks equal in used bytes and name keep the order in which the platform listed them.
    std::stable_sort(disks.begin(), disks.end(), &ContentView::diskOrdering);
    return disks;
}

void ContentView::refreshStorageDisks() {
    StorageState& state = m_storage;
    state.storageDisks = loadMountedDisks();
    state.storageClusters.clear();
    for (const StorageDisk& disk : std::as_const(state.storageDisks))
        state.storageClusters.append(
            StorageCluster{QUuid::createUuid(), disk.name, disk.path, disk.totalBytes, disk.usedBytes()});

    const std::optional<QString> firstDisk =
        state.storageDisks.isEmpty() ? std::nullopt : std::optional<QString>(state.storageDisks.first().id);
    // This selection is repaired before the deep search's, which falls back on it. With no disks
    // left both become empty.
    if (!listed(state.storageDisks, state.selectedStorageDiskID))
        state.selectedStorageDiskID = firstDisk;
    // The deep search's disk follows the mounts too; it belongs to that area's state.
    std::optional<QString>& searchDisk = m_deepSearch.selectedMalwareDiskID;
    if (!listed(state.storageDisks, searchDisk))
        searchDisk = listed(state.storageDisks, state.selectedStorageDiskID) ? state.selectedStorageDiskID : firstDisk;

    // The status is left alone while files from a scan are on show.
    if (state.storageLargestFiles.isEmpty())
        state.storageStatus = state.storageDisks.isEmpty() ? QStringLiteral("Aucun disque détecté")
                                                           : QStringLiteral("Choisir un disque puis lancer le scan");
    markChanged(StateArea::storage | StateArea::deepSearch);
}

// Returns a copy of the disk, or nothing when no id is set or its disk is no longer in the list.
std::optional<StorageDisk> ContentView::selectedStorageDisk() const {
    if (!m_storage.selectedStorageDiskID)
        return std::nullopt;
    for (const StorageDisk& disk : m_storage.storageDisks) {
        if (disk.id == *m_storage.selectedStorageDiskID)
            return disk;
    }
    return std::nullopt;
}
