#include "app/ContentView.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

MountedVolume volume(const QString& path, std::optional<QString> name, qint64 total, qint64 available) {
    MountedVolume made;
    made.path = path;
    made.name = std::move(name);
    made.totalBytes = total;
    made.availableBytes = available;
    return made;
}

struct VolumeRecord {
    TestPlatform test;
    QList<MountedVolume> volumes;
    std::unique_ptr<ContentView> record;

    VolumeRecord() {
        Platform platform = test.platform();
        platform.mountedVolumes = [this] { return volumes; };
        record = std::make_unique<ContentView>(platform);
    }
};

QStringList ids(const QList<StorageDisk>& disks) {
    QStringList result;
    for (const auto& disk : disks)
        result.append(disk.id);
    return result;
}

} // namespace

TEST(StorageVolumes, ListsMostUsedFirstThenByNameIgnoringCase) {
    VolumeRecord fixture;
    MountedVolume unreadable = volume(QStringLiteral("/gone"), QStringLiteral("gone"), 900, 0);
    unreadable.valuesReadable = false;
    MountedVolume notVolume = volume(QStringLiteral("/dir"), QStringLiteral("dir"), 900, 0);
    notVolume.isVolume = false;
    fixture.volumes = {
        volume(QStringLiteral("/mnt/beta"), QStringLiteral("Beta"), 100, 50),
        volume(QStringLiteral("/media/usb/"), std::nullopt, 1000, 2000),
        volume(QStringLiteral("/"), std::nullopt, 1000, 100),
        unreadable,
        volume(QStringLiteral("/mnt/alpha"), QStringLiteral("alpha"), 80, 30),
        notVolume,
        volume(QStringLiteral("/mnt/negative"), QStringLiteral("neg"), -5, -1),
        volume(QStringLiteral("/mnt/alpha"), QStringLiteral("again"), 80, 30),
    };
    const auto disks = fixture.record->loadMountedDisks();
    EXPECT_EQ(ids(disks), QStringList({"/", "/mnt/alpha", "/mnt/beta", "/mnt/negative", "/media/usb/"}));
    EXPECT_EQ(disks[0].name, QStringLiteral("/"));
    EXPECT_EQ(disks[4].name, QStringLiteral("usb"));
    EXPECT_EQ(disks[3].totalBytes, 0u);
    EXPECT_EQ(disks[3].availableBytes, 0u);
    EXPECT_EQ(disks[0].path, disks[0].id);
}

TEST(StorageVolumes, RefreshBuildsClustersAndKeepsOrMovesTheSelections) {
    VolumeRecord fixture;
    auto& record = *fixture.record;
    fixture.volumes = {volume(QStringLiteral("/data"), QStringLiteral("Data"), 100, 10),
                       volume(QStringLiteral("/"), QStringLiteral("System"), 100, 90),
                       volume(QStringLiteral("/odd"), QStringLiteral("Odd"), 10, 20)};
    record.refreshStorageDisks();
    EXPECT_EQ(record.storage().selectedStorageDiskID, QStringLiteral("/data"));
    EXPECT_EQ(record.deepSearch().selectedMalwareDiskID, QStringLiteral("/data"));
    EXPECT_EQ(record.storage().storageStatus, QStringLiteral("Choisir un disque puis lancer le scan"));
    ASSERT_EQ(record.storage().storageClusters.size(), 3);
    EXPECT_EQ(record.storage().storageClusters[0].usedBytes, 90u);
    EXPECT_EQ(record.storage().storageClusters[2].usedBytes, 0u);
    EXPECT_EQ(record.storage().storageClusters[2].name, QStringLiteral("Odd"));
    const QUuid firstId = record.storage().storageClusters[0].id;

    RecordTestAccess::storage(record).selectedStorageDiskID = QStringLiteral("/");
    RecordTestAccess::deepSearch(record).selectedMalwareDiskID = QStringLiteral("/unmounted");
    record.refreshStorageDisks();
    EXPECT_NE(record.storage().storageClusters[0].id, firstId);
    EXPECT_EQ(record.storage().selectedStorageDiskID, QStringLiteral("/"));
    EXPECT_EQ(record.deepSearch().selectedMalwareDiskID, QStringLiteral("/"));
    EXPECT_EQ(record.selectedStorageDisk()->name, QStringLiteral("System"));

    RecordTestAccess::storage(record).storageLargestFiles = {
        StorageFileHit{QUuid::createUuid(), 1, QStringLiteral("/x")}};
    RecordTestAccess::storage(record).storageStatus = QStringLiteral("Scan terminé: 1 fichier(s) • 1 fichiers lus");
    fixture.volumes.clear();
    record.refreshStorageDisks();
    EXPECT_EQ(record.storage().storageStatus, QStringLiteral("Scan terminé: 1 fichier(s) • 1 fichiers lus"));
    EXPECT_FALSE(record.storage().selectedStorageDiskID.has_value());
    EXPECT_FALSE(record.deepSearch().selectedMalwareDiskID.has_value());
    EXPECT_FALSE(record.selectedStorageDisk().has_value());
    EXPECT_TRUE(record.storage().storageClusters.isEmpty());

    RecordTestAccess::storage(record).storageLargestFiles.clear();
    record.refreshStorageDisks();
    EXPECT_EQ(record.storage().storageStatus, QStringLiteral("Aucun disque détecté"));
}

TEST(StorageVolumes, ThisMachineListsItsRootVolume) {
    TestPlatform test;
    Platform platform = test.platform();
    platform.mountedVolumes = systemMountedVolumes;
    ContentView record(platform);
    const auto disks = record.loadMountedDisks();
    EXPECT_TRUE(std::any_of(disks.begin(), disks.end(), [](const StorageDisk& disk) { return disk.path == "/"; }));
    for (const auto& disk : disks)
        EXPECT_FALSE(disk.path.startsWith(QStringLiteral("/proc"))) << disk.path.toStdString();
}
