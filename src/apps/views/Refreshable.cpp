#include "apps/views/Refreshable.h"

#include "app/views/RecordWatch.h"

#include <QWidget>

void refreshTree(QObject* root) {
    if (auto* widget = dynamic_cast<Refreshable*>(root))
        widget->refresh();
    // Read after the refresh: a list may just have replaced its rows.
    const QObjectList children = root->children();
    for (QObject* child : children)
        refreshTree(child);
}

void refreshOnAreasChanged(ContentView& record, QWidget* root, StateAreas areas) {
    onAreasChanged(record, root, areas, [root] { refreshTree(root); });
    refreshTree(root);
}
