#include "app/ContentView.h"

QCoro::Task<> ContentView::refreshStartupItems() {
    co_return;   // placeholder: needs the launchd scanner
}

void ContentView::refreshStartupAverageText() {
    // Placeholder: needs the startup scan history.
}
