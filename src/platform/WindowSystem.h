#pragma once

#include <QList>
#include <QObject>

// Whether the program shows in the taskbar like a regular application or stays out of it (an accessory that
// lives in the tray).
enum class ActivationPolicy { regular, accessory };

// One top-level window as the window keeper sees it. The object lives as long as the window, so a QPointer to it
// is the keeper's weak reference.
class WindowHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isKeyWindow() const = 0; // visible and holding the keyboard focus
    virtual void orderOut() = 0;          // hide without closing
    virtual void miniaturize() = 0;       // minimize to the taskbar
    virtual void deminiaturize() = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
};

// The application's windows and its place on the desktop.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The application's main windows in their order (tool windows, menus and dialogs left out).
    virtual QList<WindowHost*> windows() const = 0;
    // Opens a new main window when none is left.
    virtual void openNewMainWindow() = 0;
    virtual void activateApplication() = 0;
    virtual void applyActivationPolicy(ActivationPolicy policy) = 0;
};
