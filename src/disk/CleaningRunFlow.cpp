// The cleaning run: the selected zones emptied one after the other off the main thread, with progress, the
// deleted-files log, a summary, a notification and a new inventory at the end.
#include "app/ContentView.h"

#include "disk/CleaningJobKinds.h"
#include "disk/CleaningReportQueue.h"
#include "disk/CleaningTexts.h"
#include "disk/CleaningZoneCleaner.h"
#include "platform/BackgroundPools.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stop_token>

namespace {

// Item reports cannot fill the bar: the last of two zones, with base 0.5 and step 0.5, would reach
// 1.0 at its last item but shows 0.995. The end of the zone then sets the exact share.
constexpr double progressCeilingFromItems = 0.995;
// Applied as items are reported; the section and end lines are appended without trimming, so the
// log can pass this size until the next report.
constexpr qsizetype keptLogLines = 240;
constexpr std::chrono::milliseconds reportInterval{50};

// `base` is the progress at which the zone begins and `step` its share of the bar. Reports that
// gave way have no log line left but still count as drive reads, at most 1000 per batch; the
// minimum is taken before narrowing to int.
void applyCleaningReports(ContentView& record, const CleaningReportQueue::Batch& batch, double base, double step) {
    record.registerDriveReadEvents(int(std::min<qint64>(batch.dropped, 1000)));
    for (const CleaningReportQueue::Report& report : batch.reports)
        record.reportCleaningProgress(report.path, report.outcome, report.fraction, base, step);
}

} // namespace

void ContentView::cleanSelectedZonesAction() {
    runCleaning(m_cleaning.cleaningSelectedKinds);
}

void ContentView::cleanZoneAction(const CleaningTarget& target) {
    runCleaning(std::set<CleaningTargetKind>{target.kind});
}

// Takes the kinds by value: the coroutine keeps its own copy across suspensions, so a selection
// changed during the run does not alter it.
QCoro::Task<> ContentView::runCleaning(std::set<CleaningTargetKind> kinds) {
    // markCleaningStarted sets this flag before the first suspension, so a second call during a
    // run does nothing.
    if (m_cleaning.isCleaningNow)
        co_return;
    QList<CleaningTarget> zones;
    // The zones keep the inventory's order. One measured at 0 bytes is left out and stays marked
    // as skipped. With no zone at all the run still starts, finishes and takes a new inventory.
    for (const CleaningTarget& target : m_cleaning.cleaningTargets) {
        if (kinds.contains(target.kind) && target.sizeBytes != 0)
            zones.append(target);
    }
    markCleaningStarted(zones);
    // The record going away (the window closed) cancels every handle it gave out, which stops the removal
    // between two entries instead of letting it run to the end of the zone.
    auto stop = std::make_shared<std::stop_source>();
    const TaskHandlePtr stopper = newTaskHandle();
    connect(stopper.get(), &TaskHandle::cancelled, stopper.get(), [stop] { stop->request_stop(); });
    // Each zone gets an equal share of the bar whatever its size: with four zones the third begins
    // at 2 / 4 = 0.5.
    const qsizetype divisor = std::max<qsizetype>(zones.size(), 1);
    quint64 stillToReclaim = 0;
    for (const CleaningTarget& zone : zones)
        stillToReclaim += zone.sizeBytes;
    CleaningZoneResult totals;
    for (qsizetype i = 0; i < zones.size(); ++i) {
        const CleaningTarget zone = zones[i];
        CleaningState& state = m_cleaning;
        state.cleaningCurrentTargetTitle = zone.title;
        state.cleaningCurrentPath = zone.path;
        state.cleaningProgress = double(i) / double(divisor);
        state.cleaningStatus = QStringLiteral("Nettoyage en cours (") + QString::number(i + 1) + QLatin1Char('/') +
                               QString::number(divisor) + QStringLiteral("): ") + zone.title;
        state.cleaningRunStateByKind[zone.kind] = CleaningRunState::running;
        state.cleaningDeletedFilesLog.append(QStringLiteral(">>> SECTION: ") + zone.title);
        markChanged(StateArea::cleaning);

        auto cleaning = cleanZoneOfRun(zone, double(i) / double(divisor), 1.0 / double(divisor), stop->get_token());
        const std::optional<CleaningZoneResult> result = co_await std::move(cleaning);
        if (!result)
            co_return; // the record is gone

        totals.freedBytes += result->freedBytes;
        totals.deleted += result->deleted;
        totals.failed += result->failed;
        // A zone can free more than the inventory measured, and the unsigned subtraction would
        // then wrap to a huge number: with 300 bytes left and 500 freed, the rest is 0.
        stillToReclaim = result->freedBytes > stillToReclaim ? 0 : stillToReclaim - result->freedBytes;
        m_cleaning.cleaningProgress = double(i + 1) / double(divisor);
        // The stored targets still carry their sizes from before the run, so the estimate takes
        // the remaining bytes instead of adding the targets up again.
        refreshCleaningEstimate(m_cleaning.cleaningTargets, stillToReclaim, false);
        m_cleaning.cleaningRunStateByKind[zone.kind] = CleaningRunState::done;
        m_cleaning.cleaningDeletedFilesLog.append(QStringLiteral("<<< FIN: ") + zone.title +
                                                  QStringLiteral(" | suppr: ") + QString::number(result->deleted) +
                                                  QStringLiteral(" | échecs: ") + QString::number(result->failed));
        markChanged(StateArea::cleaning);
    }
    // The run counts as finished before the new inventory begins, so isCleaningNow is already
    // false while the zones are measured again.
    finishCleaningRun(totals.freedBytes, totals.deleted, totals.failed);
    co_await refreshCleaningTargetsAfterRun();
}

void ContentView::markCleaningStarted(const QList<CleaningTarget>& targets) {
    CleaningState& state = m_cleaning;
    state.isCleaningNow = true;
    state.cleaningStatus = QStringLiteral("Nettoyage en cours...");
    state.cleaningProgress = 0;
    state.cleaningCurrentTargetTitle = targets.isEmpty() ? QStringLiteral("-") : targets.first().title;
    state.cleaningCurrentPath = targets.isEmpty() ? QStringLiteral("-") : targets.first().path;
    state.cleaningDeletedFilesLog.clear();
    state.cleaningRunStateByKind.clear();
    // The order matters: each zone of the inventory is first marked as skipped, then those of this
    // run are overwritten as pending.
    for (const CleaningTarget& target : state.cleaningTargets)
        state.cleaningRunStateByKind[target.kind] = CleaningRunState::skipped;
    for (const CleaningTarget& target : targets)
        state.cleaningRunStateByKind[target.kind] = CleaningRunState::pending;
    markChanged(StateArea::cleaning);
}

// Removes one zone on a background pool while a timer on the record's thread empties the report
// queue. The target is taken by value because the coroutine suspends and must not depend on the
// caller's object. Returns nothing when the job gave no result.
QCoro::Task<std::optional<CleaningZoneResult>> ContentView::cleanZoneOfRun(CleaningTarget target, double base,
                                                                           double step, std::stop_token stop) {
    // The removal queues its reports; the record applies them in batches, about 20 times a second. The timer is
    // tied to the record, so a record going away stops the batches while the removal goes on to the zone's end.
    auto queue = std::make_shared<CleaningReportQueue>();
    QTimer reader;
    reader.setInterval(reportInterval);
    connect(&reader, &QTimer::timeout, this,
            [this, queue, base, step] { applyCleaningReports(*this, queue->take(), base, step); });
    reader.start();
    // Captures copies and the shared queue but not the record, so the worker never touches the
    // record's state and the queue lives as long as either side uses it.
    auto work = [target, queue, stop] {
        return cleanTargetInBackground(
            target,
            [queue](const QString& path, CleaningItemOutcome outcome, double fraction) {
                queue->push({path, outcome, fraction});
            },
            stop);
    };
    auto job = m_jobs.run(CleaningJobKinds::zone, BackgroundPools::userInitiated(), std::move(work));
    const std::optional<CleaningZoneResult> result = co_await std::move(job);
    // What was pushed since the last tick is still in the queue; the last take() below applies it.
    reader.stop();
    if (!result)
        co_return std::nullopt;
    applyCleaningReports(*this, queue->take(), base, step); // every report of the zone comes before its end line
    co_return result;
}

CleaningZoneResult ContentView::cleanTargetInBackground(const CleaningTarget& target,
                                                        const CleaningItemReporter& report, std::stop_token stop) {
    return CleaningZoneCleaner().clean(target, report, std::move(stop));
}

// Runs for each report applied, on the record's side of the queue. With base 0.25, step 0.25 and
// fraction 0.5 the progress becomes 0.375.
void ContentView::reportCleaningProgress(const QString& path, CleaningItemOutcome outcome, double fraction, double base,
                                         double step) {
    CleaningState& state = m_cleaning;
    state.cleaningCurrentPath = path;
    state.cleaningProgress = std::min(base + step * fraction, progressCeilingFromItems);
    registerDriveReadEvents(1);
    // Keeps what follows the last slash, "b.log" for "/a/b.log". Without a slash lastIndexOf gives
    // -1, so the whole path is kept.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // An outcome for which logLine gives an empty text still moves the progress but adds no line.
    if (const QString line = CleaningTexts::logLine(name, outcome); !line.isEmpty())
        state.cleaningDeletedFilesLog.append(line);
    // Drops the oldest lines first: at 243 lines, the first 3 go.
    if (state.cleaningDeletedFilesLog.size() > keptLogLines)
        state.cleaningDeletedFilesLog.remove(0, state.cleaningDeletedFilesLog.size() - keptLogLines);
    markChanged(StateArea::cleaning);
}

// Resets the current zone and path but leaves the log and the state of each zone, which stay
// readable until markCleaningStarted clears them for the next run.
void ContentView::finishCleaningRun(quint64 freedBytes, qint64 deleted, qint64 failed) {
    CleaningState& state = m_cleaning;
    state.cleaningLastFreedBytes = freedBytes;
    state.isCleaningNow = false;
    state.cleaningProgress = 1.0;
    state.cleaningCurrentTargetTitle = QStringLiteral("-");
    state.cleaningCurrentPath = QStringLiteral("-");
    const QString text = CleaningTexts::byteCount(freedBytes);
    state.cleaningStatus = QStringLiteral("Nettoyage terminé: ") + text + QStringLiteral(" libérés | Suppr.: ") +
                           QString::number(deleted) + QStringLiteral(" | Échecs: ") + QString::number(failed);
    appendSystemLog(QStringLiteral("NETTOYAGE: ") + text + QStringLiteral(" libérés (") + QString::number(deleted) +
                    QStringLiteral(" suppr., ") + QString::number(failed) + QStringLiteral(" échecs)"));
    // A run that freed nothing posts no notification; its status and system log line are written
    // all the same.
    if (freedBytes != 0)
        postRetroNotification(QStringLiteral("NETTOYAGE TERMINE"), QStringLiteral("ESPACE LIBERE: ") + text +
                                                                       QStringLiteral(" | FICHIERS SUPPR.: ") +
                                                                       QString::number(deleted));
    markChanged(StateArea::cleaning);
}
