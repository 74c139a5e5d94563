#include "app/ContentView.h"

#include "app/WindowKeeper.h"

#include <QMetaObject>

void ContentView::applyDockIconVisibility(bool hidden) {
    auto& keeper = WindowKeeper::shared();
    const ActivationPolicy target = hidden ? ActivationPolicy::accessory : ActivationPolicy::regular;
    if (keeper.activationPolicy() == target)
        return;
    QMetaObject::invokeMethod(
        &keeper, [&keeper, target] { keeper.setActivationPolicy(target); }, Qt::QueuedConnection);
}
