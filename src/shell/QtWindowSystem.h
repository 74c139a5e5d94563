#pragma once

#include "platform/WindowSystem.h"

#include <QList>
#include <QPointer>

#include <functional>

class QWidget;

// A top-level widget seen through the keeper's eyes. It is a child of its widget, so it goes with it.
class WidgetWindowHost final : public WindowHost {
    Q_OBJECT
public:
    explicit WidgetWindowHost(QWidget* window);

    bool isVisible() const override;
    bool isMinimized() const override;
    bool isKeyWindow() const override;
    void orderOut() override;
    void miniaturize() override;
    void deminiaturize() override;
    void makeKeyAndOrderFront() override;
    void setSkipTaskbar(bool skip) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_skipTaskbar = false;
};

// The program's main windows, registered as they are made.
class QtWindowSystem final : public WindowSystem {
public:
    explicit QtWindowSystem(std::function<void()> openNewMainWindow);

    // Returns the host that now stands for the window.
    WidgetWindowHost* addWindow(QWidget* window);

    QList<WindowHost*> windows() const override;
    void openNewMainWindow() override;
    void activateApplication() override;
    void applyActivationPolicy(ActivationPolicy policy) override;

private:
    std::function<void()> m_openNewMainWindow;
    QList<QPointer<WidgetWindowHost>> m_hosts;
    ActivationPolicy m_policy = ActivationPolicy::regular;
};
