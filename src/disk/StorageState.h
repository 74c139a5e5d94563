/*
 * Holds what the storage section shows and remembers, with the values it has before any scan.
 */
#pragma once

#include "disk/StorageRecords.h"
#include "platform/Localized.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct StorageState {
    QString storageStatus = Localized::text(QStringLiteral("status.waitingForScan"));
    QList<StorageDisk> storageDisks;
    /* A StorageDisk id, which is its mount path; refreshStorageDisks replaces it once that disk is
       no longer listed. */
    std::optional<QString> selectedStorageDiskID;
    QList<StorageFileHit> storageLargestFiles;
    QList<StorageCluster> storageClusters;
    bool isScanningStorage = false;
    double storageScanProgress = 0;
    double storageClusterProgress = 0;
    StorageSortMode storageSortMode = StorageSortMode::size;
    bool storageSortAscending = false;
    QString storageCurrentPath = QStringLiteral("-");
    bool storageFindDuplicates = false;
    QList<StorageDuplicateGroup> storageDuplicateGroups;
    /* Recent taps only: handleStoragePanelTap drops those older than its time window. */
    QList<QDateTime> storagePanicTapTimestamps;
    QList<QDateTime> driveReadEventTimestamps;
};
