#pragma once

#include <QString>

// The status item of the desktop's tray. (Menu and icon are completed by the window-frame area.)
class MenuBarStatusController {
public:
    static MenuBarStatusController& shared();
    void setVisible(bool visible);
    void updatePendingUpdates(const QString& json);

    bool isVisible() const { return m_visible; }
    const QString& pendingUpdatesJSON() const { return m_json; }

private:
    bool m_visible = false;
    QString m_json;
};
