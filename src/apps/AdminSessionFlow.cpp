// The administrator session switches of the permissions section, and the copy of its flag for the views.
#include "app/ContentView.h"

void ContentView::activateAdminMode() {
    AdminSessionManager& session = m_startup.adminSession;
    bool active = session.sessionActive;
    if (!active) {
        active = session.activate(m_platform.layout.osascript);
        if (active)
            session.sessionActive = true;
    }
    m_startup.adminSessionEnabled = active;
    if (active) {
        m_startup.adminSessionStatus = QStringLiteral("Mode admin actif pour cette session");
        play(RetroSound::confirm);
    } else {
        m_startup.adminSessionStatus = QStringLiteral("Activation admin refusée: ") +
                                       session.lastActivationError.value_or(QStringLiteral("cause inconnue"));
        play(RetroSound::denied);
    }
    markChanged(StateArea::startup);
}

void ContentView::deactivateAdminMode() {
    m_startup.adminSession.sessionActive = false;
    m_startup.adminSessionEnabled = false;
    m_startup.adminSessionStatus = QStringLiteral("Mode admin inactif");
    play(RetroSound::powerDown);
    markChanged(StateArea::startup);
}

void ContentView::syncAdminSessionTask() {
    m_startup.adminSessionEnabled = m_startup.adminSession.sessionActive;
    markChanged(StateArea::startup);
}

void ContentView::clearAdminSessionFlag() {
    m_startup.adminSessionEnabled = false;
    markChanged(StateArea::startup);
}
