#include "app/MenuBarStatusController.h"

MenuBarStatusController& MenuBarStatusController::shared() {
    static MenuBarStatusController controller;
    return controller;
}

void MenuBarStatusController::setVisible(bool visible) {
    m_visible = visible;
}

void MenuBarStatusController::updatePendingUpdates(const QString& json) {
    m_json = json;
}
