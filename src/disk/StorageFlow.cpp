#include "app/ContentView.h"

void ContentView::refreshStorageDisks() {
    // Placeholder: needs the volume list.
}

QCoro::Task<> ContentView::refreshStorageData() {
    co_return;   // placeholder: needs the storage scan engine
}

bool ContentView::largestFileOrdering(const StorageFileHit&, const StorageFileHit&) const {
    return false;   // placeholder: needs the storage sort rules
}
