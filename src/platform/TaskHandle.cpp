#include "platform/TaskHandle.h"

#include <QCoroSignal>
#include <QTimer>

#include <atomic>
#include <time.h>

namespace {
std::atomic<quint64> nextGeneration{1};
constexpr std::chrono::milliseconds bootClockChunk{1000};
} // namespace

TaskHandle::TaskHandle() : m_generation(nextGeneration++) {}

void TaskHandle::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

QCoro::Task<bool> TaskHandle::sleep(std::chrono::milliseconds duration) {
    if (m_cancelled)
        co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(duration);
    // A cancel restarts the timer at zero, which wakes the sleeper on the next event-loop turn.
    connect(this, &TaskHandle::cancelled, &timer, [&timer] { timer.start(0); });
    timer.start();
    co_await qCoro(&timer, &QTimer::timeout);
    co_return !m_cancelled;
}

QCoro::Task<bool> TaskHandle::sleepCountingSuspend(std::chrono::milliseconds duration) {
    const auto deadline = bootClockNow() + duration;
    while (true) {
        const auto remaining = deadline - bootClockNow();
        if (remaining <= std::chrono::milliseconds::zero())
            co_return !m_cancelled;
        if (!co_await sleep(std::min(remaining, bootClockChunk)))
            co_return false;
    }
}

std::chrono::milliseconds TaskHandle::bootClockNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::milliseconds(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}
