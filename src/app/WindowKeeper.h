#pragma once

#include "platform/WindowSystem.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class DefaultsStore;

// Owned by the state record. Keeps the program alive after its window is closed: once it has captured the main window,
// a close request hides that window instead, and showMainWindow() brings it back. It also holds the taskbar (dock icon)
// policy.
class WindowKeeper final : public QObject {
    Q_OBJECT
public:
    enum class CloseDecision { hide, close };

    WindowKeeper() = default;

    // The record hands the platform's window system; tests hand a fake.
    void setWindowSystem(std::shared_ptr<WindowSystem> system);
    void setDefaults(std::shared_ptr<DefaultsStore> defaults);
    // Whether a tray item is on screen: without one (and with the taskbar entry kept), a close minimizes the
    // window, so the taskbar entry stays the way back to it.
    void setTrayItemCheck(std::function<bool()> trayItemShown);
    // The tray item came on screen or left it: the taskbar entry follows (it is hidden only while the item shows).
    void trayItemChanged();

    void captureMainWindow();
    void showMainWindow();
    // The window's close request: hides (or minimizes, see setTrayItemCheck) the captured window, lets any other
    // window close.
    CloseDecision windowShouldClose(WindowHost* window);

    bool didCapture() const { return m_didCapture; }
    WindowHost* mainWindow() const { return m_mainWindow; }

    ActivationPolicy activationPolicy() const { return m_policy; }
    // Whether the accessory policy would take the taskbar entry away now (only while a tray item stands in for it).
    bool canHideTaskbarEntry() const { return trayItemShown(); }
    void setActivationPolicy(ActivationPolicy policy);

    static constexpr int accessoryRestoreDelayMs = 250;

private:
    bool trayItemShown() const;
    void applyPolicy();

    std::shared_ptr<WindowSystem> m_system;
    std::shared_ptr<DefaultsStore> m_defaults;
    std::function<bool()> m_trayItemShown;
    QPointer<WindowHost> m_mainWindow;
    bool m_didCapture = false;
    ActivationPolicy m_policy = ActivationPolicy::regular;
};
