#include "app/ContentView.h"

#include "apps/InstalledAppScanner.h"
#include "platform/BackgroundPools.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

using namespace std::chrono_literals;

QCoro::Task<> ContentView::refreshInstalledApps() {
    appendSystemLog(QStringLiteral("APPS: inventaire lancé"));
    isLoadingInstalledApps = true;
    uninstallStatus = QStringLiteral("Inventaire des applications...");
    markChanged();

    // The animation starts on a later turn of the event loop, once this refresh is waiting for its walk.
    auto dots = std::make_shared<TaskHandle>();
    QMetaObject::invokeMethod(
        this, [this, dots] { runInstalledAppsSearchDots(dots); }, Qt::QueuedConnection);

    QPointer<ContentView> self(this);
    // Named locals: g++ 12 destroys a capturing lambda built inside a co_await expression twice.
    auto walk = [layout = m_platform.layout] { return InstalledAppScanner::scan(layout); };
    QFuture<QList<InstalledApp>> inventory = QtConcurrent::run(&BackgroundPools::utility(), walk);
    const QList<InstalledApp> apps = co_await inventory;
    dots->cancel();
    if (!self)
        co_return;
    applyInstalledApps(apps);
}

void ContentView::refreshInstalledAppsAction() {
    refreshInstalledApps();
}

QCoro::Task<> ContentView::runInstalledAppsSearchDots(TaskHandlePtr handle) {
    static const QString texts[] = {QStringLiteral("Recherche des apps."), QStringLiteral("Recherche des apps.."),
                                    QStringLiteral("Recherche des apps...")};
    QPointer<ContentView> self(this);
    for (int i = 0; !handle->isCancelled(); ++i) {
        if (isLoadingInstalledApps) {
            uninstallStatus = texts[i % 3];
            markChanged();
        }
        co_await handle->sleep(280ms);
        if (!self)
            co_return;
    }
}

void ContentView::applyInstalledApps(const QList<InstalledApp>& apps) {
    installedApps = apps;
    selectedAppIDs.clear();
    selectedAppForDeepScanID.reset();
    selectedAppFilesByID.clear();
    loadingFilesForAppIDs.clear();
    fileScanProgressByAppID.clear();
    fileScanTimedOutByAppID.clear();
    liveScanRowsByAppID.clear();
    shreddingAppIDs.clear();
    shreddingSweepByID.clear();
    isUninstallingSelection = false;
    appFootprintGB = 0;
    for (const InstalledApp& app : apps)
        appFootprintGB += app.sizeGB;
    isLoadingInstalledApps = false;
    uninstallStatus = QString::number(apps.size()) + QStringLiteral(" applications détectées");
    appendSystemLog(QStringLiteral("APPS: ") + QString::number(apps.size()) + QStringLiteral(" détectées"));
    markChanged();
}
