#include "platform/TaskHandle.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <time.h>

namespace {
std::atomic<quint64> nextGeneration{1};
constexpr std::chrono::milliseconds bootClockChunk{1000};
} // namespace

TaskHandle::TaskHandle() : m_generation(nextGeneration++) {}

// Registers the sleeper and starts its timer. Awaited as a temporary only: QCoro copies an awaitable passed as an
// lvalue, and a copy would register a waiter nobody resumes.
struct TaskHandle::Sleep {
    TaskHandle* owner;
    QTimer* timer;
    std::chrono::milliseconds duration;

    bool await_ready() const noexcept { return owner->m_cancelled; }
    void await_suspend(std::coroutine_handle<> waiter) {
        owner->m_sleepers.push_back(waiter);
        // Queued: the timer lives in the sleeping frame, which must not end inside the timer's own signal.
        QObject::connect(
            timer, &QTimer::timeout, owner, [handle = owner, waiter] { handle->wake(waiter); }, Qt::QueuedConnection);
        timer->start(duration);
    }
    void await_resume() const noexcept {}
};

void TaskHandle::wake(std::coroutine_handle<> waiter) {
    const auto found = std::find(m_sleepers.begin(), m_sleepers.end(), waiter);
    if (found == m_sleepers.end())
        return; // already woken by a cancel
    m_sleepers.erase(found);
    waiter.resume();
}

void TaskHandle::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
    // Every sleeper wakes before cancel() returns, so an owner that cancels its loops in its destructor leaves
    // none of them asleep.
    for (std::coroutine_handle<> sleeper : std::exchange(m_sleepers, {}))
        sleeper.resume();
}

QCoro::Task<bool> TaskHandle::sleep(std::chrono::milliseconds duration) {
    if (m_cancelled)
        co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    co_await Sleep{this, &timer, duration};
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
