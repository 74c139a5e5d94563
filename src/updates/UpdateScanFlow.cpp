// The update scan as the user sees it (running flag, creeping progress, summary, log, events, sounds) and the
// automatic scan loop.
#include "app/ContentView.h"

#include "platform/BackgroundPools.h"
#include "updates/PendingUpdatesList.h"
#include "updates/UpdateScanner.h"
#include "updates/UpdatesJobKinds.h"

#include <QMetaObject>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto tickerInterval = 180ms;
constexpr double tickerStart = 0.08;
constexpr double tickerStep = 0.035;
constexpr double tickerCeiling = 0.92;
constexpr auto closingPause = 350ms;

// Numeric, to the minute, whatever the locale (a C locale would spell the month and add seconds).
QString summaryDate(const QDateTime& now) {
    return now.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace

QCoro::Task<> ContentView::updateScanAction() {
    co_await performUpdateScan(false);
}

QCoro::Task<> ContentView::performUpdateScan(bool triggeredByAutoScan) {
    co_await runUpdateScan(triggeredByAutoScan, newTaskHandle());
}

QCoro::Task<> ContentView::runUpdateScan(bool triggeredByAutoScan, TaskHandlePtr pauseOwner) {
    // Tested and set before the first suspension, so two requests can never both get past here.
    if (m_updates.isCheckingUpdates)
        co_return;
    appendSystemLog(QStringLiteral("MISES À JOUR : scan lancé"));
    m_updates.isCheckingUpdates = true;
    m_updates.updateScanProgress = 0.03;
    m_updates.lastUpdateCheckSummary = QStringLiteral("Analyse des plateformes en cours...");
    addMissionEvent(QStringLiteral("Scan des mises à jour lancé"), QStringLiteral("Recherche en tâche de fond"),
                    MissionEvent::Level::info);
    play(RetroSound::scanStart);
    markChanged(StateArea::updates);

    const TaskHandlePtr ticker = newTaskHandle();
    runUpdateScanProgressTicker(ticker);

    auto scan = [scanner = UpdateScanner(m_platform.layout)] { return scanner.scan(); };
    auto job = m_jobs.run(UpdatesJobKinds::scan, BackgroundPools::utility(), std::move(scan));
    const std::optional<UpdateScanResult> result = co_await std::move(job);
    ticker->cancel();
    if (!result)
        co_return; // the record is gone
    applyUpdateScanResult(*result, triggeredByAutoScan);

    // A record going away cancels the pause from its destructor, while it still exists; the queued clear is then
    // dropped with it.
    co_await pauseOwner->sleep(closingPause);
    QMetaObject::invokeMethod(
        this, [this] { clearCheckingUpdatesFlag(); }, Qt::QueuedConnection);
}

QCoro::Task<> ContentView::runUpdateScanProgressTicker(TaskHandlePtr ticker) {
    // Starts on the next event-loop turn, as a task of its own, so the scan's opening 0.03 is shown first.
    if (!co_await ticker->sleep(0ms))
        co_return;
    double progress = tickerStart;
    while (!ticker->isCancelled()) {
        m_updates.updateScanProgress = progress;
        markChanged(StateArea::updates);
        if (!co_await ticker->sleep(tickerInterval))
            co_return;
        progress = std::min(progress + tickerStep, tickerCeiling);
    }
}

void ContentView::applyUpdateScanResult(const UpdateScanResult& result, bool triggeredByAutoScan) {
    m_updates.updateCatalog = result.candidates;
    m_updates.updateSources = result.sources;
    storePendingUpdatesForMenuBar();

    const auto pending = std::count_if(m_updates.updateCatalog.cbegin(), m_updates.updateCatalog.cend(),
                                       [](const UpdateCandidate& candidate) { return candidate.needsUpdate; });
    const QString count = QString::number(pending);
    m_updates.lastUpdateCheckSummary = QStringLiteral("Dernier scan: ") + summaryDate(m_platform.now()) +
                                       QStringLiteral(" • ") + count + QStringLiteral(" mise(s) à jour détectée(s)");
    m_updates.updateScanProgress = 1.0;
    addMissionEvent(QStringLiteral("Scan des mises à jour terminé"),
                    count + QStringLiteral(" appli(s) à mettre à jour"),
                    pending > 0 ? MissionEvent::Level::warning : MissionEvent::Level::success);
    appendSystemLog(QStringLiteral("MISES À JOUR : ") + count + QStringLiteral(" mise(s) à jour"));
    play(pending > 0 ? RetroSound::alert : RetroSound::success);
    if (triggeredByAutoScan && pending > 0)
        postRetroNotification(QStringLiteral("M-AJ FOND / ALERT"),
                              QStringLiteral("SCAN AUTO: ") + count +
                                  QStringLiteral(" MAJ DETECTEE(S). OUVRIR SECTION MISES A JOUR."));
    markChanged(StateArea::updates);
}

void ContentView::clearCheckingUpdatesFlag() {
    m_updates.isCheckingUpdates = false;
    markChanged(StateArea::updates);
}

void ContentView::storePendingUpdatesForMenuBar() {
    QList<MenuBarPendingUpdate> pending;
    for (const UpdateCandidate& candidate : m_updates.updateCatalog) {
        if (candidate.needsUpdate)
            pending.append(PendingUpdatesList::fromCandidate(candidate));
    }
    const std::optional<QString> json = PendingUpdatesList::encode(pending);
    if (!json)
        return;
    setSetting(Settings::menuBarPendingUpdatesJSON, *json);
    m_menuBar.updatePendingUpdates(*json);
}

void ContentView::configureAutoUpdateScanTask() {
    if (!setting(Settings::autoUpdateScanEnabled)) {
        cancelAutoUpdateScanTask();
        return;
    }
    if (m_autoUpdateScanTask)
        return;
    m_autoUpdateScanTask = newTaskHandle();
    autoUpdateScanLoop(m_autoUpdateScanTask);
}

QCoro::Task<> ContentView::autoUpdateScanLoop(TaskHandlePtr handle) {
    // The record cancels the handle when it goes away, so every wake below finds the record alive.
    while (!handle->isCancelled()) {
        // Read afresh every pass so a changed interval reaches a running loop after its current sleep.
        const qint64 minutes = setting(Settings::autoUpdateScanIntervalMinutes);
        if (!co_await handle->sleepCountingSuspend(minutes * m_platform.layout.autoUpdateScanMinute))
            co_return;
        if (setting(Settings::autoUpdateScanEnabled) && !m_updates.isCheckingUpdates)
            co_await runUpdateScan(true, handle);
    }
}

void ContentView::cancelAutoUpdateScanTask() {
    cancelTask(m_autoUpdateScanTask);
}
