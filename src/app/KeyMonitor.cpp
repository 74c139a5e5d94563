#include "app/ContentView.h"

void ContentView::installKeyMonitor() {
    // Placeholder: needs the application-wide key filter of the view layer.
    m_keyMonitorInstalled = true;
}

void ContentView::removeKeyMonitor() {
    m_keyMonitorInstalled = false;
}

void ContentView::applyDockIconVisibility(bool) {
    // Placeholder: needs the taskbar hint of the view layer.
}
