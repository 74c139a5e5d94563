#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the system reports about one mount, before it becomes a StorageDisk.
struct MountedVolume {
    QString path;
    std::optional<QString> name;
    std::optional<qint64> totalBytes;
    std::optional<qint64> availableBytes;
    bool valuesReadable = true;
    bool isVolume = true;
};

// The mounts of this machine in the order the system lists them, without the hidden ones (the pseudo file
// systems under /proc, /sys, /dev and /run that QStorageInfo leaves out, and mounts without capacity).
QList<MountedVolume> systemMountedVolumes();
// The mount that holds `path`, read the same way; a path that cannot be reached gives unreadable values.
MountedVolume systemVolumeAt(const QString& path);
