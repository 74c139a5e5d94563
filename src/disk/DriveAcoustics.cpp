// The disk noise that plays while a storage scan or a cleaning run is active, paced by their read events.
#include "app/ContentView.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr qint64 keptEventsMs = 1200;
constexpr qint64 pacingWindowMs = 1000;
constexpr qint64 fastestAtEvents = 45;
// The pace cannot tell more events apart than this, so the window never holds more: its cost stays flat however
// fast the drive reads.
constexpr qsizetype keptEventsAtMost = 64;

void dropEventsBefore(QList<QDateTime>& events, const QDateTime& cutoff) {
    events.removeIf([&](const QDateTime& stamp) { return stamp < cutoff; });
}
} // namespace

void ContentView::registerDriveReadEvents(int count) {
    if (count < 1)
        return;
    const QDateTime now = m_platform.now();
    QList<QDateTime>& events = m_storage.driveReadEventTimestamps;
    for (int i = 0; i < std::min<qsizetype>(count, keptEventsAtMost); ++i)
        events.append(now);
    if (events.size() > keptEventsAtMost)
        events.remove(0, events.size() - keptEventsAtMost);
    dropEventsBefore(events, now.addMSecs(-keptEventsMs));
}

void ContentView::syncDriveAcoustics() {
    if (m_storage.isScanningStorage || m_cleaning.isCleaningNow)
        startDriveAcousticsIfNeeded();
    else
        stopDriveAcoustics();
}

void ContentView::startDriveAcousticsIfNeeded() {
    if (m_driveAcousticsTask)
        return;
    // The handle is stored before the loop starts: a loop that ends on its first pass then clears it itself.
    const TaskHandlePtr handle = newTaskHandle();
    m_driveAcousticsTask = handle;
    driveAcousticsLoop(handle);
}

void ContentView::stopDriveAcoustics() {
    cancelTask(m_driveAcousticsTask);
    m_storage.driveReadEventTimestamps.clear();
}

double ContentView::driveNoiseIntervalSeconds(qint64 recentEvents) {
    return 0.26 - 0.0045 * double(std::clamp<qint64>(recentEvents, 0, fastestAtEvents));
}

double ContentView::driveAcousticsPassInterval() {
    dropEventsBefore(m_storage.driveReadEventTimestamps, m_platform.now().addMSecs(-pacingWindowMs));
    return driveNoiseIntervalSeconds(m_storage.driveReadEventTimestamps.size());
}

QCoro::Task<> ContentView::driveAcousticsLoop(TaskHandlePtr handle) {
    // The record cancels the handle when it goes away, so the loop always wakes to a live record.
    while (!handle->isCancelled() && (m_storage.isScanningStorage || m_cleaning.isCleaningNow)) {
        const double interval = driveAcousticsPassInterval();
        play(RetroSound::driveSeek);
        const auto pause = std::chrono::milliseconds(qRound64(interval * 1000.0));
        if (!co_await handle->sleep(pause))
            break;
    }
    // A loop cancelled late must not clear the handle of the loop that replaced it.
    if (m_driveAcousticsTask && m_driveAcousticsTask->generation() == handle->generation())
        m_driveAcousticsTask.reset();
}
