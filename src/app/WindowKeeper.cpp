#include "app/WindowKeeper.h"

WindowKeeper& WindowKeeper::shared() {
    static WindowKeeper keeper;
    return keeper;
}

void WindowKeeper::captureMainWindow() {
    // Placeholder: needs the window host of the view layer.
}

void WindowKeeper::showMainWindow() {
    // Placeholder: needs the window host of the view layer.
}
