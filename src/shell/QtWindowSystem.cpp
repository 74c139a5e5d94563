/*
 * Adapts QWidget windows to the abstract window interface, so that code holding a WindowHost can
 * show, hide or minimise them without knowing Qt. QtWindowSystem keeps the hosts and the current
 * activation policy; the policy reaches a window as the skip-taskbar flag, once when the window is
 * registered and again at every policy change. The host remembers the flag and applies it again
 * when its widget gets a Show event.
 */
#include "shell/QtWindowSystem.h"

#include "shell/X11TaskbarHint.h"

#include <QEvent>
#include <QWidget>

WidgetWindowHost::WidgetWindowHost(QWidget* window) : WindowHost(window), m_window(window) {
    window->installEventFilter(this);
}

bool WidgetWindowHost::isVisible() const {
    return m_window->isVisible();
}

bool WidgetWindowHost::isMinimized() const {
    return m_window->isMinimized();
}

bool WidgetWindowHost::isKeyWindow() const {
    return m_window->isVisible() && m_window->isActiveWindow();
}

void WidgetWindowHost::orderOut() {
    m_window->hide();
}

void WidgetWindowHost::miniaturize() {
    m_window->showMinimized();
}

void WidgetWindowHost::deminiaturize() {
    // Clears the minimised bit alone, so a maximised window comes back maximised.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}

void WidgetWindowHost::makeKeyAndOrderFront() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WidgetWindowHost::setSkipTaskbar(bool skip) {
    m_skipTaskbar = skip;
    X11TaskbarHint::apply(m_window, skip);
}

bool WidgetWindowHost::eventFilter(QObject* watched, QEvent* event) {
    // The window manager drops the hint when a window is hidden; it goes back on before the window is mapped.
    if (watched == m_window && event->type() == QEvent::Show && m_skipTaskbar)
        X11TaskbarHint::apply(m_window, true);
    // False lets the event go on to the widget; this filter only observes.
    return false;
}

QtWindowSystem::QtWindowSystem(std::function<void()> openNewMainWindow)
    : m_openNewMainWindow(std::move(openNewMainWindow)) {}

WidgetWindowHost* QtWindowSystem::addWindow(QWidget* window) {
    auto* host = new WidgetWindowHost(window);
    // A window added after the policy was set would otherwise miss it until the next change.
    host->setSkipTaskbar(m_policy == ActivationPolicy::accessory);
    m_hosts.append(host);
    return host;
}

QList<WindowHost*> QtWindowSystem::windows() const {
    QList<WindowHost*> windows;
    for (const auto& host : m_hosts) {
        // A host dies with its widget and its QPointer then reads null; such entries stay in
        // m_hosts and are skipped here.
        if (host)
            windows.append(host);
    }
    return windows;
}

void QtWindowSystem::openNewMainWindow() {
    if (m_openNewMainWindow)
        m_openNewMainWindow();
}

void QtWindowSystem::activateApplication() {
    // Raising and activating the window itself is all this desktop offers; see makeKeyAndOrderFront().
}

void QtWindowSystem::applyActivationPolicy(ActivationPolicy policy) {
    m_policy = policy;
    for (WindowHost* window : windows())
        window->setSkipTaskbar(policy == ActivationPolicy::accessory);
}
