// Residual scans of the ticked applications: one per tick, or a batch of at most three at once.
#include "app/ContentView.h"

#include "apps/MainThreadWake.h"
#include "apps/ResidualScanner.h"
#include "platform/BackgroundPools.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype maximumLiveRows = 300;
constexpr int batchWidth = 3;

// Shared by one scan's waiting operation, its worker and its time limit, for the life of that scan.
struct ScanControl {
    std::mutex lock;
    bool stopRequested = false; // raised by the time limit, read by the scanner
    bool resumed = false;       // the result has been handed back
};

struct BatchWindow {
    int inFlight = 0;
    MainThreadWake childEnded;
};

ResidualScanSettings settingsFor(const ContentView& view, const InstalledApp& app) {
    const SystemLayout& layout = view.platform().layout;
    ResidualScanSettings settings;
    settings.libraryFolder = layout.userPath(layout.userLibraryRelative);
    settings.mdfind = layout.mdfind;
    settings.spotlightLimit = layout.spotlightQueryLimit;
    for (const InstalledApp& other : view.installedApps) {
        if (other.id != app.id && other.path != app.path)
            settings.otherBundlePaths.append(other.path);
    }
    return settings;
}

// Rows and the result travel through one queue to the main thread, in the order the worker posts them, so
// every row of a scan is applied before its result. The view may be gone by the time a post arrives.
template <typename Job> void postToMainThread(Job job) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

QCoro::Task<> runBatchChild(ContentView* view, QUuid appID, std::shared_ptr<BatchWindow> window) {
    co_await view->loadAppFiles(appID);
    --window->inFlight;
    window->childEnded.wake();
}

} // namespace

void ContentView::toggleAppSelection(const InstalledApp& app) {
    const QUuid id = app.id;
    if (selectedAppIDs.contains(id)) {
        selectedAppIDs.remove(id);
        selectedAppFilesByID.remove(id);
        fileScanProgressByAppID.remove(id);
        liveScanRowsByAppID.remove(id);
        loadingFilesForAppIDs.remove(id);
        fileScanTimedOutByAppID.remove(id);
        if (selectedAppForDeepScanID == id) {
            selectedAppForDeepScanID.reset();
            if (!selectedAppIDs.isEmpty())
                selectedAppForDeepScanID = *selectedAppIDs.cbegin();
        }
        markChanged();
        return;
    }
    selectedAppIDs.insert(id);
    selectedAppForDeepScanID = id;
    markChanged();
    loadAppFiles(id);
}

QCoro::Task<> ContentView::loadAppFiles(QUuid appID) {
    const auto found = std::find_if(installedApps.cbegin(), installedApps.cend(),
                                    [&appID](const InstalledApp& app) { return app.id == appID; });
    if (found == installedApps.cend())
        co_return;
    const InstalledApp app = *found;
    prepareAppFileScan(appID, app);
    auto ticker = std::make_shared<TaskHandle>();
    QMetaObject::invokeMethod(
        this, [this, appID, ticker] { runAppFileScanProgressTicker(appID, ticker); }, Qt::QueuedConnection);
    const ResidualScanResult result =
        co_await performResidualScanWithTimeout(appID, app, m_platform.layout.residualScanLimit);
    ticker->cancel();
    finishAppFileScan(appID, result.files, result.timedOut);
}

void ContentView::prepareAppFileScan(QUuid appID, const InstalledApp& app) {
    loadingFilesForAppIDs.insert(appID);
    fileScanProgressByAppID[appID] = 0.02;
    fileScanTimedOutByAppID.remove(appID);
    liveScanRowsByAppID[appID] = {LiveScanRow{QUuid::createUuid(), app.path, false}};
    markChanged();
}

QCoro::Task<> ContentView::runAppFileScanProgressTicker(QUuid appID, TaskHandlePtr handle) {
    QPointer<ContentView> self(this);
    double p = 0.04;
    while (!handle->isCancelled()) {
        if (loadingFilesForAppIDs.contains(appID)) {
            fileScanProgressByAppID[appID] = std::min(p, 0.99);
            markChanged();
        }
        co_await handle->sleep(160ms);
        if (!self)
            co_return;
        p = std::min(p + 0.018, 0.99);
    }
}

QCoro::Task<ResidualScanResult> ContentView::performResidualScanWithTimeout(QUuid appID, InstalledApp app,
                                                                            std::chrono::milliseconds timeLimit) {
    auto control = std::make_shared<ScanControl>();
    auto delivered = std::make_shared<MainThreadWake>();
    auto result = std::make_shared<ResidualScanResult>();
    const QPointer<ContentView> self(this);

    ResidualScanner::RowCallback onRow = [self, appID](const QString& path, bool isResidual) {
        postToMainThread([self, appID, path, isResidual] {
            if (self)
                self->appendLiveScanRow(appID, path, isResidual);
        });
    };
    const ResidualScanSettings settings = settingsFor(*this, app);
    BackgroundPools::userInitiated().start([app, settings, onRow, control, delivered, result, self] {
        const QList<AppFileEntry> files =
            ResidualScanner::scan(app, settings, onRow, control->lock, control->stopRequested);
        const std::lock_guard guard(control->lock);
        const bool timedOut = control->stopRequested;
        if (control->resumed)
            return;
        control->resumed = true;
        postToMainThread([files, timedOut, delivered, result, self] {
            if (!self)
                return; // the waiting operation belonged to a view that is gone; leave it asleep
            *result = ResidualScanResult{files, timedOut};
            delivered->wake();
        });
    });
    // Raising the flag after the scan ended changes nothing, so the limit is never cancelled.
    QTimer::singleShot(timeLimit, Qt::PreciseTimer, [control] {
        const std::lock_guard guard(control->lock);
        control->stopRequested = true;
    });
    co_await delivered->wait();
    co_return *result;
}

void ContentView::appendLiveScanRow(QUuid appID, const QString& path, bool isResidual) {
    QList<LiveScanRow>& rows = liveScanRowsByAppID[appID];
    rows.append(LiveScanRow{QUuid::createUuid(), path, isResidual});
    if (rows.size() > maximumLiveRows)
        rows.remove(0, rows.size() - maximumLiveRows);
    if (loadingFilesForAppIDs.contains(appID))
        fileScanProgressByAppID[appID] = std::min(fileScanProgressByAppID.value(appID, 0.0) + 0.0035, 0.99);
    markChanged();
}

void ContentView::finishAppFileScan(QUuid appID, const QList<AppFileEntry>& files, bool timedOut) {
    selectedAppFilesByID[appID] = files;
    loadingFilesForAppIDs.remove(appID);
    fileScanProgressByAppID[appID] = 1.0;
    if (timedOut)
        fileScanTimedOutByAppID.insert(appID);
    markChanged();
}

QCoro::Task<> ContentView::runBatchResidualScan() {
    const QList<QUuid> ids(selectedAppIDs.cbegin(), selectedAppIDs.cend());
    if (ids.isEmpty())
        co_return;
    isBatchResidualScanRunning = true;
    appendSystemLog(QStringLiteral("RESIDUS: scan lot lancé (") + QString::number(ids.size()) + QLatin1Char(')'));
    markChanged();
    co_await scanResidualsForApps(ids);
    isBatchResidualScanRunning = false;
    appendSystemLog(QStringLiteral("RESIDUS: scan lot terminé"));
    markChanged();
}

QCoro::Task<> ContentView::scanResidualsForApps(QList<QUuid> ids) {
    auto window = std::make_shared<BatchWindow>();
    qsizetype next = 0;
    while (true) {
        while (window->inFlight < batchWidth && next < ids.size()) {
            ++window->inFlight;
            runBatchChild(this, ids[next++], window);
        }
        if (window->inFlight == 0)
            co_return;
        co_await window->childEnded.wait();
    }
}

void ContentView::batchResidualScanAction() {
    runBatchResidualScan();
}
