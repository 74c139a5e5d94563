#pragma once

// Keeps the main window alive: a close hides it. (Capture and show are completed by the window-frame area.)
class WindowKeeper {
public:
    static WindowKeeper& shared();
    void captureMainWindow();
    void showMainWindow();
};
