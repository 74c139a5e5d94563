#include "app/ContentView.h"

// The samplers pause while the user drags the dashboard, so its graphs do not jump under the pointer.
void ContentView::handlePanelDragChanged() {
    if (m_shell.selectedSection != SidebarSection::dashboard || m_shell.cockpitUserScrolling)
        return;
    m_shell.cockpitUserScrolling = true;
    markChanged(StateArea::shell);
}

void ContentView::handlePanelDragEnded() {
    if (!m_shell.cockpitUserScrolling)
        return;
    m_shell.cockpitUserScrolling = false;
    markChanged(StateArea::shell);
}
