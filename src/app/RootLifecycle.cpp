// What happens when the window's root view is shown and when it goes away.
#include "app/ContentView.h"

#include "app/MenuBarStatusController.h"
#include "app/RetroSoundPlayer.h"
#include "app/WindowKeeper.h"

#include <QTimer>

void ContentView::handleAppear() {
    RetroSoundPlayer::shared();
    m_platform.defaults->setValue(QStringLiteral("retro.soundMuted"), soundMuted());
    auto& menuBar = MenuBarStatusController::shared();
    menuBar.setVisible(showMenuBarIcon());
    menuBar.updatePendingUpdates(menuBarPendingUpdatesJSON());
    QTimer::singleShot(300, this, [this] { runBootSequence(); });
}

void ContentView::runBootSequence() {
    if (m_systemLogs.isEmpty()) {
        appendSystemLog(QStringLiteral("SYSTEM PRÊT"));
        RetroSoundPlayer::shared().play(RetroSound::boot);
    }
    WindowKeeper::shared().captureMainWindow();
    applyDockIconVisibility(hideDockIcon());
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
    adminSessionEnabled = false;   // placeholder: needs the administrator session, which is off at launch
    refreshCleaningTargets();
    refreshHealthScoreFromSystem();
}

void ContentView::handleDisappear() {
    removeKeyMonitor();
    for (TaskHandlePtr* task : {&memorySamplerTask, &telemetrySamplerTask}) {
        if (*task)
            (*task)->cancel();
        task->reset();
    }
    cancelAutoUpdateScanTask();
    if (m_formatPanicTask)
        m_formatPanicTask->cancel();
    stopDriveAcoustics();
    markChanged();
}
