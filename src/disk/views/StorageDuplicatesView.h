#pragma once

#include "disk/StorageRecords.h"

#include <QWidget>

class ContentView;

// The same-size groups of the last scan: the first 12 groups, each with its header and its first 4 paths, every
// path with an "Ouvrir" button; or the line that stands in their place. A group's rows are built once.
class StorageDuplicatesView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownGroups = 12;
    static constexpr int shownPaths = 4;

    explicit StorageDuplicatesView(ContentView& record, QWidget* parent = nullptr);

private:
    QWidget* groupBlock(const QUuid& id, QWidget* parent);
    QWidget* groupBlock(const StorageDuplicateGroup& group, QWidget* parent);

    ContentView& m_record;
};
