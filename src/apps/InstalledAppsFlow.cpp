#include "app/ContentView.h"

#include "apps/AppsJobKinds.h"
#include "apps/InstalledAppScanner.h"
#include "platform/BackgroundPools.h"

using namespace std::chrono_literals;

QCoro::Task<> ContentView::refreshInstalledApps() {
    // One inventory at a time: a second request while one runs is ignored.
    if (m_apps.isLoadingInstalledApps)
        co_return;
    appendSystemLog(QStringLiteral("APPS: inventaire lancé"));
    m_apps.isLoadingInstalledApps = true;
    m_apps.uninstallStatus = QStringLiteral("Inventaire des applications...");
    markChanged(StateArea::apps);

    // The animation starts on a later turn of the event loop, once this refresh is waiting for its walk.
    const TaskHandlePtr dots = newTaskHandle();
    QMetaObject::invokeMethod(
        this, [this, dots] { runInstalledAppsSearchDots(dots); }, Qt::QueuedConnection);

    auto walk = [layout = m_platform.layout] { return InstalledAppScanner::scan(layout); };
    auto job = m_jobs.run(AppsJobKinds::inventory, BackgroundPools::utility(), std::move(walk));
    const std::optional<QList<InstalledApp>> apps = co_await std::move(job);
    dots->cancel();
    if (apps)
        applyInstalledApps(*apps);
}

void ContentView::refreshInstalledAppsAction() {
    refreshInstalledApps();
}

QCoro::Task<> ContentView::runInstalledAppsSearchDots(TaskHandlePtr handle) {
    static const QString texts[] = {QStringLiteral("Recherche des apps."), QStringLiteral("Recherche des apps.."),
                                    QStringLiteral("Recherche des apps...")};
    for (int i = 0; !handle->isCancelled(); ++i) {
        if (m_apps.isLoadingInstalledApps) {
            m_apps.uninstallStatus = texts[i % 3];
            markChanged(StateArea::apps);
        }
        co_await handle->sleep(280ms);
    }
}

void ContentView::applyInstalledApps(const QList<InstalledApp>& apps) {
    // Residual scans still running describe applications of the previous list: their results are dropped.
    m_jobs.supersede(AppsJobKinds::residualScans);
    AppsState& state = m_apps;
    state.installedApps = apps;
    state.selectedAppIDs.clear();
    state.selectedAppForDeepScanID.reset();
    state.selectedAppFilesByID.clear();
    state.loadingFilesForAppIDs.clear();
    state.fileScanProgressByAppID.clear();
    state.fileScanTimedOutByAppID.clear();
    state.liveScanRowsByAppID.clear();
    state.shreddingAppIDs.clear();
    state.shreddingSweepByID.clear();
    state.isUninstallingSelection = false;
    state.appFootprintGB = 0;
    for (const InstalledApp& app : apps)
        state.appFootprintGB += app.sizeGB;
    state.isLoadingInstalledApps = false;
    state.uninstallStatus = QString::number(apps.size()) + QStringLiteral(" applications détectées");
    appendSystemLog(QStringLiteral("APPS: ") + QString::number(apps.size()) + QStringLiteral(" détectées"));
    markChanged(StateArea::apps);
}
