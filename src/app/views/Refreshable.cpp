#include "app/views/Refreshable.h"

#include "app/views/WidgetConditions.h"

#include <QObject>

void refreshTree(QObject* root) {
    // A widget its conditions hide is read when they show it again.
    if (WidgetConditions* conditions = WidgetConditions::of(root); conditions && !conditions->apply())
        return;
    auto* widget = dynamic_cast<Refreshable*>(root);
    if (widget)
        widget->refresh();
    if (widget && widget->refreshesItsChildren())
        return;
    // Read after the refresh: a list may just have replaced its rows.
    const QObjectList children = root->children();
    for (QObject* child : children)
        refreshTree(child);
}
