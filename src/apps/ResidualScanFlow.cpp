// Residual scans of the ticked applications: one per tick, or a batch of at most three at once.
#include "app/ContentView.h"

#include "apps/AppsJobKinds.h"
#include "apps/MainThreadWake.h"
#include "apps/ResidualScanner.h"
#include "platform/BackgroundPools.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype maximumLiveRows = 300;
constexpr int batchWidth = 3;

// Shared by one scan's worker and its time limit, for the life of that scan.
struct ScanControl {
    std::mutex lock;
    bool stopRequested = false; // raised by the time limit, read by the scanner
};

// Rows one scan's worker has found that the main thread has not taken yet. The worker posts no call per row: the
// main thread takes what is there about 20 times a second, and the rest before it applies the result.
class FoundRows {
public:
    struct Row {
        QString path;
        bool isResidual = false;
    };
    void add(const QString& path, bool isResidual) {
        const std::lock_guard guard(m_lock);
        m_rows.append(Row{path, isResidual});
    }
    QList<Row> take() {
        const std::lock_guard guard(m_lock);
        return std::exchange(m_rows, {});
    }

private:
    std::mutex m_lock;
    QList<Row> m_rows;
};

constexpr auto foundRowsReadInterval = 50ms;

void applyFoundRows(ContentView& view, QUuid appID, FoundRows& rows) {
    for (const FoundRows::Row& row : rows.take())
        view.appendLiveScanRow(appID, row.path, row.isResidual);
}

QCoro::Task<> readFoundRows(JobTicket ticket, QUuid appID, std::shared_ptr<FoundRows> rows, TaskHandlePtr reader) {
    while (!reader->isCancelled()) {
        co_await reader->sleep(foundRowsReadInterval);
        if (auto* view = ticket.owner<ContentView>())
            applyFoundRows(*view, appID, *rows);
    }
}

struct BatchWindow {
    int inFlight = 0;
    MainThreadWake childEnded;
};

ResidualScanSettings settingsFor(const ContentView& view, const InstalledApp& app) {
    const SystemLayout& layout = view.platform().layout;
    ResidualScanSettings settings;
    settings.homeFolder = layout.home;
    settings.libraryFolder = layout.userPath(layout.userLibraryRelative);
    settings.mdfind = layout.mdfind;
    settings.spotlightLimit = layout.spotlightQueryLimit;
    for (const InstalledApp& other : view.apps().installedApps) {
        if (other.id != app.id && other.path != app.path)
            settings.otherBundlePaths.append(other.path);
    }
    return settings;
}

QCoro::Task<> runBatchChild(ContentView* view, QUuid appID, std::shared_ptr<BatchWindow> window) {
    co_await view->loadAppFiles(appID);
    --window->inFlight;
    window->childEnded.wake();
}

} // namespace

void ContentView::toggleAppSelection(const InstalledApp& app) {
    const QUuid id = app.id;
    AppsState& state = m_apps;
    if (state.selectedAppIDs.contains(id)) {
        state.selectedAppIDs.remove(id);
        state.selectedAppFilesByID.remove(id);
        state.fileScanProgressByAppID.remove(id);
        state.liveScanRowsByAppID.remove(id);
        state.loadingFilesForAppIDs.remove(id);
        state.fileScanTimedOutByAppID.remove(id);
        if (state.selectedAppForDeepScanID == id) {
            state.selectedAppForDeepScanID.reset();
            if (!state.selectedAppIDs.isEmpty())
                state.selectedAppForDeepScanID = *state.selectedAppIDs.cbegin();
        }
        markChanged(StateArea::apps);
        return;
    }
    state.selectedAppIDs.insert(id);
    state.selectedAppForDeepScanID = id;
    markChanged(StateArea::apps);
    loadAppFiles(id);
}

QCoro::Task<> ContentView::loadAppFiles(QUuid appID) {
    const auto found = std::find_if(m_apps.installedApps.cbegin(), m_apps.installedApps.cend(),
                                    [&appID](const InstalledApp& app) { return app.id == appID; });
    if (found == m_apps.installedApps.cend())
        co_return;
    const InstalledApp app = *found;
    prepareAppFileScan(appID, app);
    const TaskHandlePtr ticker = newTaskHandle();
    QMetaObject::invokeMethod(
        this, [this, appID, ticker] { runAppFileScanProgressTicker(appID, ticker); }, Qt::QueuedConnection);
    auto scan = performResidualScanWithTimeout(appID, app, m_platform.layout.residualScanLimit);
    const std::optional<ResidualScanResult> result = co_await std::move(scan);
    ticker->cancel();
    if (result)
        finishAppFileScan(appID, result->files, result->timedOut);
}

void ContentView::prepareAppFileScan(QUuid appID, const InstalledApp& app) {
    m_apps.loadingFilesForAppIDs.insert(appID);
    m_apps.fileScanProgressByAppID[appID] = 0.02;
    m_apps.fileScanTimedOutByAppID.remove(appID);
    m_apps.liveScanRowsByAppID[appID] = {LiveScanRow{QUuid::createUuid(), app.path, false}};
    markChanged(StateArea::apps);
}

QCoro::Task<> ContentView::runAppFileScanProgressTicker(QUuid appID, TaskHandlePtr handle) {
    double p = 0.04;
    while (!handle->isCancelled()) {
        if (m_apps.loadingFilesForAppIDs.contains(appID)) {
            m_apps.fileScanProgressByAppID[appID] = std::min(p, 0.99);
            markChanged(StateArea::apps);
        }
        co_await handle->sleep(160ms);
        p = std::min(p + 0.018, 0.99);
    }
}

QCoro::Task<std::optional<ResidualScanResult>>
ContentView::performResidualScanWithTimeout(QUuid appID, InstalledApp app, std::chrono::milliseconds timeLimit) {
    const JobTicket ticket = m_jobs.start(AppsJobKinds::residualScan(appID));
    auto control = std::make_shared<ScanControl>();
    // Rows are taken in the order the worker found them, and the last ones just before the result, so every row
    // of a scan is applied before its result. A row of a dropped scan is not applied.
    auto found = std::make_shared<FoundRows>();
    ResidualScanner::RowCallback onRow = [found](const QString& path, bool isResidual) {
        found->add(path, isResidual);
    };
    const TaskHandlePtr reader = newTaskHandle();
    readFoundRows(ticket, appID, found, reader);
    auto scan = [app, settings = settingsFor(*this, app), onRow, control] {
        const QList<AppFileEntry> files =
            ResidualScanner::scan(app, settings, onRow, control->lock, control->stopRequested);
        const std::lock_guard guard(control->lock);
        return ResidualScanResult{files, control->stopRequested};
    };
    // Raising the flag after the scan ended changes nothing, so the limit is never cancelled.
    QTimer::singleShot(timeLimit, Qt::PreciseTimer, [control] {
        const std::lock_guard guard(control->lock);
        control->stopRequested = true;
    });
    auto job = BackgroundJobs::run(ticket, BackgroundPools::userInitiated(), std::move(scan));
    std::optional<ResidualScanResult> result = co_await std::move(job);
    reader->cancel();
    if (result)
        applyFoundRows(*this, appID, *found);
    co_return result;
}

void ContentView::appendLiveScanRow(QUuid appID, const QString& path, bool isResidual) {
    QList<LiveScanRow>& rows = m_apps.liveScanRowsByAppID[appID];
    rows.append(LiveScanRow{QUuid::createUuid(), path, isResidual});
    if (rows.size() > maximumLiveRows)
        rows.remove(0, rows.size() - maximumLiveRows);
    if (m_apps.loadingFilesForAppIDs.contains(appID))
        m_apps.fileScanProgressByAppID[appID] =
            std::min(m_apps.fileScanProgressByAppID.value(appID, 0.0) + 0.0035, 0.99);
    markChanged(StateArea::apps);
}

void ContentView::finishAppFileScan(QUuid appID, const QList<AppFileEntry>& files, bool timedOut) {
    m_apps.selectedAppFilesByID[appID] = files;
    m_apps.loadingFilesForAppIDs.remove(appID);
    m_apps.fileScanProgressByAppID[appID] = 1.0;
    if (timedOut)
        m_apps.fileScanTimedOutByAppID.insert(appID);
    markChanged(StateArea::apps);
}

QCoro::Task<> ContentView::runBatchResidualScan() {
    const QList<QUuid> ids(m_apps.selectedAppIDs.cbegin(), m_apps.selectedAppIDs.cend());
    if (ids.isEmpty())
        co_return;
    const JobTicket batch = m_jobs.watch();
    m_apps.isBatchResidualScanRunning = true;
    appendSystemLog(QStringLiteral("RESIDUS: scan lot lancé (") + QString::number(ids.size()) + QLatin1Char(')'));
    markChanged(StateArea::apps);
    co_await scanResidualsForApps(ids);
    if (!batch.isCurrent())
        co_return; // the record is gone
    m_apps.isBatchResidualScanRunning = false;
    appendSystemLog(QStringLiteral("RESIDUS: scan lot terminé"));
    markChanged(StateArea::apps);
}

QCoro::Task<> ContentView::scanResidualsForApps(QList<QUuid> ids) {
    const JobTicket alive = m_jobs.watch();
    auto window = std::make_shared<BatchWindow>();
    qsizetype next = 0;
    while (true) {
        while (alive.isCurrent() && window->inFlight < batchWidth && next < ids.size()) {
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
