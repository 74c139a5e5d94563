#include "app/WindowKeeper.h"

#include "app/Settings.h"
#include "platform/DefaultsStore.h"

#include <QTimer>

void WindowKeeper::setWindowSystem(std::shared_ptr<WindowSystem> system) {
    m_system = std::move(system);
}

void WindowKeeper::setDefaults(std::shared_ptr<DefaultsStore> defaults) {
    m_defaults = std::move(defaults);
}

void WindowKeeper::setTrayItemCheck(std::function<bool()> trayItemShown) {
    m_trayItemShown = std::move(trayItemShown);
}

void WindowKeeper::captureMainWindow() {
    if (m_didCapture || !m_system)
        return;
    const QList<WindowHost*> windows = m_system->windows();
    if (windows.isEmpty())
        return; // a later call tries again
    m_didCapture = true;
    m_mainWindow = windows.first();
}

WindowKeeper::CloseDecision WindowKeeper::windowShouldClose(WindowHost* window) {
    if (!window || window != m_mainWindow)
        return CloseDecision::close;
    // Without a tray item the taskbar entry is the only way back, whatever the dock setting.
    if (!trayItemShown())
        window->miniaturize();
    else
        window->orderOut();
    return CloseDecision::hide;
}

void WindowKeeper::showMainWindow() {
    const bool hideDockIcon = m_defaults && Settings::read(*m_defaults, Settings::hideDockIcon);
    if (m_policy != ActivationPolicy::regular)
        setActivationPolicy(ActivationPolicy::regular);
    if (!m_system)
        return;
    m_system->activateApplication();

    WindowHost* window = m_mainWindow;
    if (!window) {
        const QList<WindowHost*> windows = m_system->windows();
        window = windows.isEmpty() ? nullptr : windows.first();
    }
    if (window) {
        if (window->isMinimized())
            window->deminiaturize();
        if (!(window->isKeyWindow() && window->isVisible()))
            window->makeKeyAndOrderFront();
    } else {
        m_system->openNewMainWindow();
    }

    // The window comes to the front as a regular application; the accessory policy returns once it is there.
    if (hideDockIcon)
        QTimer::singleShot(accessoryRestoreDelayMs, this, [this] { setActivationPolicy(ActivationPolicy::accessory); });
}

void WindowKeeper::setActivationPolicy(ActivationPolicy policy) {
    m_policy = policy;
    applyPolicy();
}

void WindowKeeper::trayItemChanged() {
    applyPolicy();
}

bool WindowKeeper::trayItemShown() const {
    return m_trayItemShown && m_trayItemShown();
}

// The taskbar entry goes only while a tray item stands in for it; until then the window stays reachable.
void WindowKeeper::applyPolicy() {
    if (!m_system)
        return;
    const bool accessory = m_policy == ActivationPolicy::accessory && canHideTaskbarEntry();
    m_system->applyActivationPolicy(accessory ? ActivationPolicy::accessory : ActivationPolicy::regular);
}
