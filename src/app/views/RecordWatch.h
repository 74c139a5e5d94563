#pragma once

#include "app/ContentView.h"

#include <QObject>

// Calls `reread` after each change of the record that touched one of the given areas, for as long as `receiver`
// exists.
template <typename Reread>
void onAreasChanged(ContentView& record, QObject* receiver, StateAreas areas, Reread reread) {
    QObject::connect(&record, &ContentView::changed, receiver, [areas, reread](StateAreas changed) mutable {
        if (changed & areas)
            reread();
    });
}
