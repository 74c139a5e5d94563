#pragma once

#include <QString>

#include <memory>

struct Platform;

class AppUpdateController;
class ContentView;
class MainWindow;
class QtWindowSystem;

// The application object: registers the terminal font, owns the self-update controller and the window, and hands
// the window keeper and the tray item their widget side.
class TidewrightApp final {
public:
    TidewrightApp();
    ~TidewrightApp();

    static void registerFonts();
    // Where the running program listens for later launches: never in a folder a cleaning empties.
    static QString instanceServerName();
    static std::unique_ptr<AppUpdateController> makeUpdateController(const Platform& platform);

    void showWindow();
    void showMainWindow(); // a second launch asks for the window
    static void quit();
    ContentView& record() { return *m_record; }

private:
    std::unique_ptr<AppUpdateController> m_updater;
    std::unique_ptr<ContentView> m_record;
    std::shared_ptr<QtWindowSystem> m_windowSystem;
    std::unique_ptr<MainWindow> m_window;
};
