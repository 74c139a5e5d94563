#pragma once

#include "disk/StorageRecords.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class ContentView;
class QVBoxLayout;

// The same-size groups of the last scan: the first 12 groups, each with its header and its first 4 paths, every
// path with an "Ouvrir" button; or the line that stands in their place.
class StorageDuplicatesView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownGroups = 12;
    static constexpr int shownPaths = 4;

    explicit StorageDuplicatesView(ContentView& record, QWidget* parent = nullptr);

    // Reads the record; rebuilds its rows only when what they show changed.
    void refresh();

private:
    void rebuild(const QString& placeholder, const QList<StorageDuplicateGroup>& groups);
    QWidget* groupBlock(const StorageDuplicateGroup& group);

    ContentView& m_record;
    QVBoxLayout* m_rows;
    QString m_shownPlaceholder;
    QList<QUuid> m_shownGroups;
    bool m_built = false;
};
