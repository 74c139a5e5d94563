#include "app/ContentView.h"

// The samplers pause while the user drags the dashboard, so its graphs do not jump under the pointer.
void ContentView::handlePanelDragChanged() {
    if (m_selectedSection != SidebarSection::dashboard || cockpitUserScrolling)
        return;
    cockpitUserScrolling = true;
    markChanged();
}

void ContentView::handlePanelDragEnded() {
    if (!cockpitUserScrolling)
        return;
    cockpitUserScrolling = false;
    markChanged();
}
