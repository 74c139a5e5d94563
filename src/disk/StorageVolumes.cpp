#include "app/ContentView.h"

#include "disk/MountedVolume.h"

#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace {

quint64 nonNegative(const std::optional<qint64>& value) {
    return value && *value > 0 ? quint64(*value) : 0;
}

QString lastPathComponent(const QString& path) {
    if (path == QStringLiteral("/"))
        return path;
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

bool listed(const QList<StorageDisk>& disks, const std::optional<QString>& id) {
    return id && std::any_of(disks.begin(), disks.end(), [&](const StorageDisk& disk) { return disk.id == *id; });
}

} // namespace

QList<MountedVolume> systemMountedVolumes() {
    QList<MountedVolume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        MountedVolume volume;
        volume.path = info.rootPath();
        volume.valuesReadable = info.isValid() && info.isReady();
        if (!info.name().isEmpty())
            volume.name = info.name();
        volume.totalBytes = info.bytesTotal();
        volume.availableBytes = info.bytesAvailable();
        volumes.append(volume);
    }
    return volumes;
}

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
    std::stable_sort(disks.begin(), disks.end(), &ContentView::diskOrdering);
    return disks;
}

void ContentView::refreshStorageDisks() {
    storageDisks = loadMountedDisks();
    storageClusters.clear();
    for (const StorageDisk& disk : std::as_const(storageDisks))
        storageClusters.append(
            StorageCluster{QUuid::createUuid(), disk.name, disk.path, disk.totalBytes, disk.usedBytes()});

    const std::optional<QString> firstDisk =
        storageDisks.isEmpty() ? std::nullopt : std::optional<QString>(storageDisks.first().id);
    if (!listed(storageDisks, selectedStorageDiskID))
        selectedStorageDiskID = firstDisk;
    if (!listed(storageDisks, selectedMalwareDiskID))
        selectedMalwareDiskID = listed(storageDisks, selectedStorageDiskID) ? selectedStorageDiskID : firstDisk;

    if (storageLargestFiles.isEmpty())
        storageStatus = storageDisks.isEmpty() ? QStringLiteral("Aucun disque détecté")
                                               : QStringLiteral("Choisir un disque puis lancer le scan");
    markChanged();
}

std::optional<StorageDisk> ContentView::selectedStorageDisk() const {
    if (!selectedStorageDiskID)
        return std::nullopt;
    for (const StorageDisk& disk : storageDisks) {
        if (disk.id == *selectedStorageDiskID)
            return disk;
    }
    return std::nullopt;
}
