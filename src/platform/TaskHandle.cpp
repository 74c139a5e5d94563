#include "platform/TaskHandle.h"

#include <QCoroTimer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <time.h>

namespace {
std::atomic<quint64> nextGeneration{1};
constexpr std::chrono::milliseconds bootClockChunk{1000};

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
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
    // Awaited as a timer, not through its timeout signal: QTimer::timeout carries a private argument that a queued
    // signal wait binds to a null reference. The timer wakes the sleeper inside its own timeout emission, so it is
    // deleted later rather than with this frame.
    const std::unique_ptr<QTimer, LaterDeleter> timer(new QTimer);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(duration);
    // A cancel restarts the timer at zero, which wakes the sleeper on the next event-loop turn.
    connect(this, &TaskHandle::cancelled, timer.get(), [t = timer.get()] { t->start(0); });
    timer->start();
    co_await timer.get();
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
