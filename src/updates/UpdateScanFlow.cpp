// The update scan as the user sees it (running flag, creeping progress, summary, log, events, sounds) and the
// automatic scan loop.
#include "app/ContentView.h"

#include "app/MenuBarStatusController.h"
#include "app/RetroSoundPlayer.h"
#include "platform/BackgroundPools.h"
#include "updates/PendingUpdatesList.h"
#include "updates/UpdateScanner.h"

#include <QCoroFuture>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto tickerInterval = 180ms;
constexpr double tickerStart = 0.08;
constexpr double tickerStep = 0.035;
constexpr double tickerCeiling = 0.92;
constexpr auto closingPause = 350ms;

// One week at most: a huge stored value can neither overflow the sleep nor turn the loop into back-to-back scans.
constexpr qint64 minimumIntervalMinutes = 1;
constexpr qint64 maximumIntervalMinutes = 10080;

QString summaryDate(const QDateTime& now) {
    const QLocale locale;
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), QLocale::ShortFormat);
}

} // namespace

QCoro::Task<> ContentView::updateScanAction() {
    co_await performUpdateScan(false);
}

QCoro::Task<> ContentView::performUpdateScan(bool triggeredByAutoScan) {
    auto pauseOwner = std::make_shared<TaskHandle>();
    co_await runUpdateScan(triggeredByAutoScan, pauseOwner);
}

QCoro::Task<> ContentView::runUpdateScan(bool triggeredByAutoScan, TaskHandlePtr pauseOwner) {
    // Tested and set before the first suspension, so two requests can never both get past here.
    if (isCheckingUpdates)
        co_return;
    appendSystemLog(QStringLiteral("MISES À JOUR : scan lancé"));
    isCheckingUpdates = true;
    updateScanProgress = 0.03;
    lastUpdateCheckSummary = QStringLiteral("Analyse des plateformes en cours...");
    addMissionEvent(QStringLiteral("Scan des mises à jour lancé"), QStringLiteral("Recherche en tâche de fond"),
                    MissionEvent::Level::info);
    RetroSoundPlayer::shared().play(RetroSound::scanStart);
    markChanged();

    auto ticker = std::make_shared<TaskHandle>();
    runUpdateScanProgressTicker(ticker);

    QPointer<ContentView> self(this);
    // Named before the co_await: g++ 12 destroys a capturing temporary inside a co_await expression twice.
    QFuture<UpdateScanResult> scan = QtConcurrent::run(
        &BackgroundPools::utility(), [scanner = UpdateScanner(m_platform.layout)] { return scanner.scan(); });
    const UpdateScanResult result = co_await scan;
    ticker->cancel();
    if (!self)
        co_return;
    applyUpdateScanResult(result, triggeredByAutoScan);

    co_await pauseOwner->sleep(closingPause);
    if (!self)
        co_return;
    QMetaObject::invokeMethod(
        this, [this] { clearCheckingUpdatesFlag(); }, Qt::QueuedConnection);
}

QCoro::Task<> ContentView::runUpdateScanProgressTicker(TaskHandlePtr ticker) {
    QPointer<ContentView> self(this);
    // Starts on the next event-loop turn, as a task of its own, so the scan's opening 0.03 is shown first.
    co_await ticker->sleep(0ms);
    if (ticker->isCancelled() || !self)
        co_return;
    double progress = tickerStart;
    while (!ticker->isCancelled()) {
        updateScanProgress = progress;
        markChanged();
        co_await ticker->sleep(tickerInterval);
        if (ticker->isCancelled() || !self)
            co_return;
        progress = std::min(progress + tickerStep, tickerCeiling);
    }
}

void ContentView::applyUpdateScanResult(const UpdateScanResult& result, bool triggeredByAutoScan) {
    updateCatalog = result.candidates;
    updateSources = result.sources;
    storePendingUpdatesForMenuBar();

    const auto pending = std::count_if(updateCatalog.cbegin(), updateCatalog.cend(),
                                       [](const UpdateCandidate& candidate) { return candidate.needsUpdate; });
    const QString count = QString::number(pending);
    lastUpdateCheckSummary = QStringLiteral("Dernier scan: ") + summaryDate(m_platform.now()) + QStringLiteral(" • ") +
                             count + QStringLiteral(" mise(s) à jour détectée(s)");
    updateScanProgress = 1.0;
    addMissionEvent(QStringLiteral("Scan des mises à jour terminé"),
                    count + QStringLiteral(" appli(s) à mettre à jour"),
                    pending > 0 ? MissionEvent::Level::warning : MissionEvent::Level::success);
    appendSystemLog(QStringLiteral("MISES À JOUR : ") + count + QStringLiteral(" mise(s) à jour"));
    RetroSoundPlayer::shared().play(pending > 0 ? RetroSound::alert : RetroSound::success);
    if (triggeredByAutoScan && pending > 0)
        postRetroNotification(QStringLiteral("M-AJ FOND / ALERT"),
                              QStringLiteral("SCAN AUTO: ") + count +
                                  QStringLiteral(" MAJ DETECTEE(S). OUVRIR SECTION MISES A JOUR."));
    markChanged();
}

void ContentView::clearCheckingUpdatesFlag() {
    isCheckingUpdates = false;
    markChanged();
}

void ContentView::storePendingUpdatesForMenuBar() {
    QList<MenuBarPendingUpdate> pending;
    for (const UpdateCandidate& candidate : updateCatalog) {
        if (candidate.needsUpdate)
            pending.append(PendingUpdatesList::fromCandidate(candidate));
    }
    const std::optional<QString> json = PendingUpdatesList::encode(pending);
    if (!json)
        return;
    setMenuBarPendingUpdatesJSON(*json);
    MenuBarStatusController::shared().updatePendingUpdates(*json);
}

void ContentView::configureAutoUpdateScanTask() {
    if (!autoUpdateScanEnabled()) {
        cancelAutoUpdateScanTask();
        return;
    }
    if (m_autoUpdateScanTask)
        return;
    m_autoUpdateScanTask = std::make_shared<TaskHandle>();
    autoUpdateScanLoop(m_autoUpdateScanTask);
}

QCoro::Task<> ContentView::autoUpdateScanLoop(TaskHandlePtr handle) {
    QPointer<ContentView> self(this);
    while (!handle->isCancelled()) {
        // Read afresh every pass so a changed interval reaches a running loop after its current sleep.
        const qint64 minutes =
            std::clamp(autoUpdateScanIntervalMinutes(), minimumIntervalMinutes, maximumIntervalMinutes);
        co_await handle->sleepCountingSuspend(minutes * m_platform.layout.autoUpdateScanMinute);
        if (handle->isCancelled() || !self)
            co_return;
        if (autoUpdateScanEnabled() && !isCheckingUpdates) {
            co_await runUpdateScan(true, handle);
            if (!self)
                co_return;
        }
    }
}

void ContentView::cancelAutoUpdateScanTask() {
    if (m_autoUpdateScanTask)
        m_autoUpdateScanTask->cancel();
    m_autoUpdateScanTask.reset();
}
