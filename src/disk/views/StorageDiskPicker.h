#pragma once

#include "disk/StorageRecords.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class ContentView;

// One picker option per listed disk, in list order: the label the builder makes, tagged with the disk's id.
// The storage section labels a disk with its name; the deep search calls this with a label of its own.
QList<std::pair<QString, QString>> storageDiskPickerOptions(const ContentView& record,
                                                            const std::function<QString(const StorageDisk&)>& label);
