#include "app/ContentView.h"

#include "updates/AppUpdateController.h"

void ContentView::appUpdateCheckAction() {
    if (!m_updater)
        return;
    // The outcome shows in the update window only; the status line keeps this text until another option writes it.
    m_updater->presentAndCheck();
    showSettingsStatus(QStringLiteral("Vérification des mises à jour en cours…"));
}
