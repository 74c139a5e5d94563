#pragma once

#include "platform/StoragePaths.h"
#include "platform/VolumeUsage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

// One mounted volume; `id` and `path` hold the same mount path.
struct StorageDisk {
    QString id;
    QString name;
    QString path;
    quint64 totalBytes = 0;
    quint64 availableBytes = 0;

    quint64 usedBytes() const { return volumeUsage(totalBytes, availableBytes).used; }
};

// One volume as the cluster map draws it.
struct StorageCluster {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;
    quint64 totalBytes = 0;
    quint64 usedBytes = 0;
};

// One of the largest files of a scan; the size is the larger of the logical and the allocated size.
struct StorageFileHit {
    QUuid id = QUuid::createUuid();
    quint64 sizeBytes = 0;
    QString path;
};

class StoragePathStore;

// A read-only list of paths. A scan's same-size groups can hold millions of paths, so theirs stay entries of the
// scan's shared name tree and become text only when read; a list made from plain strings holds those.
class StoragePathList {
public:
    StoragePathList() = default;
    StoragePathList(QStringList paths) : m_plain(std::move(paths)) {}
    // The `count` grouped files of the store from its `first` one on.
    StoragePathList(std::shared_ptr<const StoragePathStore> store, quint64 first, quint64 count);

    qsizetype size() const { return m_store ? qsizetype(m_count) : m_plain.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    QString at(qsizetype index) const;
    QString operator[](qsizetype index) const { return at(index); }
    QStringList first(qsizetype count) const;
    QStringList toStringList() const { return first(size()); }
    bool operator==(const StoragePathList& other) const { return toStringList() == other.toStringList(); }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QString;
        const_iterator(const StoragePathList* list, qsizetype index) : m_list(list), m_index(index) {}
        QString operator*() const { return m_list->at(m_index); }
        const_iterator& operator++() { return ++m_index, *this; }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const StoragePathList* m_list;
        qsizetype m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::shared_ptr<const StoragePathStore> m_store;
    quint64 m_first = 0;
    quint64 m_count = 0;
    QStringList m_plain;
};

// Files that share one logical byte size (contents are never compared); paths in ascending code-point order.
struct StorageDuplicateGroup {
    QUuid id = QUuid::createUuid();
    quint64 sizeBytes = 0;
    StoragePathList files;
};

enum class StorageSortMode { size, name };

namespace StorageSortModes {
inline constexpr std::array<StorageSortMode, 2> all = {StorageSortMode::size, StorageSortMode::name};
QString rawValue(StorageSortMode mode);
std::optional<StorageSortMode> fromRawValue(const QString& raw);
} // namespace StorageSortModes

struct StorageScanResult {
    QList<StorageFileHit> largestFiles;
    QList<StorageDuplicateGroup> duplicateGroups;
    qint64 scannedFilesCount = 0;
    qint64 inaccessibleItemsCount = 0;
    bool isPartial = false;
};
