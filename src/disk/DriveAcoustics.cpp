// The disk noise that plays while a storage scan or a cleaning run is active, paced by their read events.
#include "app/ContentView.h"

#include "app/RetroSoundPlayer.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace {
constexpr qint64 keptEventsMs = 1200;
constexpr qint64 pacingWindowMs = 1000;
constexpr qint64 fastestAtEvents = 45;

void dropEventsBefore(QList<QDateTime>& events, const QDateTime& cutoff) {
    events.removeIf([&](const QDateTime& stamp) { return stamp < cutoff; });
}
} // namespace

void ContentView::registerDriveReadEvents(int count) {
    if (count < 1)
        return;
    const QDateTime now = m_platform.now();
    for (int i = 0; i < count; ++i)
        driveReadEventTimestamps.append(now);
    dropEventsBefore(driveReadEventTimestamps, now.addMSecs(-keptEventsMs));
}

void ContentView::syncDriveAcoustics() {
    if (isScanningStorage || isCleaningNow)
        startDriveAcousticsIfNeeded();
    else
        stopDriveAcoustics();
}

void ContentView::startDriveAcousticsIfNeeded() {
    if (driveAcousticsTask)
        return;
    // The handle is stored before the loop starts: a loop that ends on its first pass then clears it itself.
    auto handle = std::make_shared<TaskHandle>();
    driveAcousticsTask = handle;
    driveAcousticsLoop(handle);
}

void ContentView::stopDriveAcoustics() {
    if (driveAcousticsTask)
        driveAcousticsTask->cancel();
    driveAcousticsTask.reset();
    driveReadEventTimestamps.clear();
}

double ContentView::driveNoiseIntervalSeconds(qint64 recentEvents) {
    return 0.26 - 0.0045 * double(std::clamp<qint64>(recentEvents, 0, fastestAtEvents));
}

double ContentView::driveAcousticsPassInterval() {
    dropEventsBefore(driveReadEventTimestamps, m_platform.now().addMSecs(-pacingWindowMs));
    return driveNoiseIntervalSeconds(driveReadEventTimestamps.size());
}

QCoro::Task<> ContentView::driveAcousticsLoop(TaskHandlePtr handle) {
    // A record destroyed during a pause (the window closed without stopping the noise) ends the loop on waking.
    const QPointer<ContentView> self(this);
    while (!handle->isCancelled() && (isScanningStorage || isCleaningNow)) {
        const double interval = driveAcousticsPassInterval();
        RetroSoundPlayer::shared().play(RetroSound::driveSeek);
        const auto pause = std::chrono::milliseconds(qRound64(interval * 1000.0));
        const bool slept = co_await handle->sleep(pause);
        if (!self)
            co_return;
        if (!slept)
            break;
    }
    // A loop cancelled late must not clear the handle of the loop that replaced it.
    if (driveAcousticsTask && driveAcousticsTask->generation() == handle->generation())
        driveAcousticsTask.reset();
}
