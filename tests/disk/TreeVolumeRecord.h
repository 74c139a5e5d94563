#pragma once

#include "app/ContentView.h"
#include "support/FileTree.h"
#include "support/TestPlatform.h"

#include <memory>

// A record whose one mounted volume, "Data" (1000 bytes, 100 free), is the tree's root, with its disks read.
inline std::unique_ptr<ContentView> recordOnTreeVolume(const TestPlatform& test, const FileTree& tree) {
    Platform platform = test.platform();
    const QString root = tree.rootPath();
    platform.mountedVolumes = [root] {
        MountedVolume volume;
        volume.path = root;
        volume.name = QStringLiteral("Data");
        volume.totalBytes = 1000;
        volume.availableBytes = 100;
        return QList<MountedVolume>{volume};
    };
    auto record = std::make_unique<ContentView>(platform);
    record->refreshStorageDisks();
    return record;
}
