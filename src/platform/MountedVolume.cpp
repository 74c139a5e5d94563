#include "platform/MountedVolume.h"

#include <QStorageInfo>

namespace {

MountedVolume mountedVolume(const QStorageInfo& info) {
    MountedVolume volume;
    volume.path = info.rootPath();
    volume.valuesReadable = info.isValid() && info.isReady();
    if (!info.name().isEmpty())
        volume.name = info.name();
    volume.totalBytes = info.bytesTotal();
    volume.availableBytes = info.bytesAvailable();
    return volume;
}

} // namespace

QList<MountedVolume> systemMountedVolumes() {
    QList<MountedVolume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes())
        volumes.append(mountedVolume(info));
    return volumes;
}

MountedVolume systemVolumeAt(const QString& path) {
    return mountedVolume(QStorageInfo(path));
}
