#include "disk/views/StorageDiskPicker.h"

#include "app/ContentView.h"

QList<std::pair<QString, QString>> storageDiskPickerOptions(const ContentView& record,
                                                            const std::function<QString(const StorageDisk&)>& label) {
    QList<std::pair<QString, QString>> options;
    for (const StorageDisk& disk : record.storage().storageDisks)
        options.append({label(disk), disk.id});
    return options;
}
