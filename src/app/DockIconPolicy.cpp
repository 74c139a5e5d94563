#include "app/ContentView.h"

#include <QMetaObject>

void ContentView::applyDockIconVisibility(bool hidden) {
    WindowKeeper& keeper = m_windowKeeper;
    const ActivationPolicy target = hidden ? ActivationPolicy::accessory : ActivationPolicy::regular;
    if (keeper.activationPolicy() == target)
        return;
    QMetaObject::invokeMethod(
        &keeper, [&keeper, target] { keeper.setActivationPolicy(target); }, Qt::QueuedConnection);
}
