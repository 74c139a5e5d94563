#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

// Handle of a long-lived loop (sampler, automatic scan, drive noise...). Each loop gets its own handle, so a
// replaced loop never shares a stop flag with its successor; the generation number tells a stale loop apart.
class TaskHandle final : public QObject {
    Q_OBJECT
public:
    TaskHandle();

    // Wakes a sleeper at once; call it on a handle you hold a reference to (the woken loop may drop the owner's).
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    quint64 generation() const { return m_generation; }

    // Sleeps on the event loop; wakes at once on cancel(). Resolves to false when the handle was cancelled.
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration);

    // Like sleep(), but the deadline is on CLOCK_BOOTTIME, so time spent with the machine suspended counts.
    QCoro::Task<bool> sleepCountingSuspend(std::chrono::milliseconds duration);

    static std::chrono::milliseconds bootClockNow();

Q_SIGNALS:
    void cancelled();

private:
    struct Sleep;
    void wake(std::coroutine_handle<> waiter);

    std::vector<std::coroutine_handle<>> m_sleepers;
    bool m_cancelled = false;
    quint64 m_generation;
};

using TaskHandlePtr = std::shared_ptr<TaskHandle>;

// Cancels the loop in the slot and empties the slot; the handle stays alive until cancel() has returned.
inline void cancelTask(TaskHandlePtr& slot) {
    if (TaskHandlePtr handle = std::exchange(slot, nullptr))
        handle->cancel();
}
