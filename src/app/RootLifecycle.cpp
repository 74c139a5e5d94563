// What happens when the window's root view is shown and when it goes away.
#include "app/ContentView.h"

#include <QTimer>

void ContentView::handleAppear() {
    // The sound player reads the stored flag directly: it is present from the first appearance on.
    Settings::write(*m_platform.defaults, Settings::soundMuted, soundMuted());
    m_menuBar.setVisible(setting(Settings::showMenuBarIcon));
    m_menuBar.updatePendingUpdates(setting(Settings::menuBarPendingUpdatesJSON));
    QTimer::singleShot(300, this, [this] { runBootSequence(); });
}

void ContentView::runBootSequence() {
    // Once, on the first appearance: the first refreshes have logged their start lines by now.
    if (!m_bootAnnounced) {
        m_bootAnnounced = true;
        appendSystemLog(QStringLiteral("SYSTEM PRÊT"));
        play(RetroSound::boot);
    }
    if (const auto aside = m_platform.defaults->takeSetAsideCopy())
        appendSystemLog(QStringLiteral("RÉGLAGES: fichier illisible mis de côté (") + *aside +
                        QStringLiteral("), réglages par défaut"));
    reportUnsavedSettings();
    m_windowKeeper.captureMainWindow();
    applyDockIconVisibility(setting(Settings::hideDockIcon));
    refreshStartupAverageText();
    installKeyMonitor();
    startMemorySampler();
    startTelemetrySampler();
    configureAutoUpdateScanTask();
    refreshNotificationAuthorization();
}

void ContentView::startInitialRefreshes() {
    // Started in this order; they interleave on the main thread at their suspension points.
    refreshInstalledApps();
    refreshStartupItems();
    refreshPermissionChecks();
    refreshStorageDisks();
    clearAdminSessionFlag();
    refreshCleaningTargets();
    refreshHealthScoreFromSystem();
}

void ContentView::handleDisappear() {
    removeKeyMonitor();
    cancelTask(m_memorySamplerTask);
    cancelTask(m_telemetrySamplerTask);
    cancelAutoUpdateScanTask();
    if (const TaskHandlePtr panic = m_formatPanicTask)
        panic->cancel();
    stopDriveAcoustics();
    markChanged(StateArea::shell);
}
