#pragma once

#include <QString>
#include <QUuid>

struct StorageDisk {
    QString id;
};
struct StorageFileHit {
    QUuid id = QUuid::createUuid();
    quint64 sizeBytes = 0;
    QString path;
};
struct StorageCluster {
    QUuid id = QUuid::createUuid();
};
struct StorageDuplicateGroup {
    QUuid id = QUuid::createUuid();
};
enum class StorageSortMode { size, name };
