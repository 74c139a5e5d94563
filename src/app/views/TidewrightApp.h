#pragma once

#include <memory>

class AppUpdateController;
class ContentView;
class MainWindow;

// The application object: registers the terminal font, owns the self-update controller and the window.
class TidewrightApp final {
public:
    TidewrightApp();
    ~TidewrightApp();

    static void registerFonts();
    static std::unique_ptr<AppUpdateController> makeUpdateController();

    void showWindow();
    ContentView& record() { return *m_record; }

private:
    std::unique_ptr<AppUpdateController> m_updater;
    std::unique_ptr<ContentView> m_record;
    std::unique_ptr<MainWindow> m_window;
};
