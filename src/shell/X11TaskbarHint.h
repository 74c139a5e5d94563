#pragma once

class QWidget;

// Sets or clears _NET_WM_STATE_SKIP_TASKBAR on a top-level window under X11; does nothing on other window systems.
// Qt has no call for this hint, and the program does not link libxcb itself: it borrows the library that Qt's
// X11 plugin has already loaded, so where that plugin is not in use the hint is simply not set.
namespace X11TaskbarHint {
void apply(QWidget* window, bool skipTaskbar);
}
