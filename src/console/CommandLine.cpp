#include "app/ContentView.h"

QStringList ContentView::liveActivityLines() const {
    return {};   // placeholder: needs the console's activity lines
}

void ContentView::submitCLIInput() {
    // Placeholder: needs the command dispatcher.
}
