#include "platform/MountedVolume.h"

#include <QStorageInfo>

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
