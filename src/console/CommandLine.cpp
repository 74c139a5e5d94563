#include "app/ContentView.h"

QStringList ContentView::liveActivityLines() const {
    return {};   // placeholder: needs the console's activity lines
}

void ContentView::setCliInput(const QString& text) {
    if (m_console.cliInput == text)
        return;
    m_console.cliInput = text;
    markChanged(StateArea::console);
}

void ContentView::submitCLIInput() {
    // Placeholder: needs the command dispatcher.
}
