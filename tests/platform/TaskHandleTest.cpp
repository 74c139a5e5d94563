/*
 * Coroutines sleep on a shared TaskHandle, and each sleep yields true once its deadline passes or
 * false when the handle is cancelled. Cancelling is permanent, so a sleep begun afterwards yields
 * false too. Results land in test locals, polled with waitUntil where waking needs the event loop.
 */
#include "platform/TaskHandle.h"
#include "support/TestPlatform.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(TaskHandle, CancelWakesASleeperAtOnceAndLaterSleepsReturnAtOnce) {
    auto handle = std::make_shared<TaskHandle>();
    std::optional<bool> outcome;
    QElapsedTimer timer;
    timer.start();
    // The handle is a by-value parameter, not a capture, because the temporary lambda is gone
    // after this statement while its coroutine still sleeps.
    [](TaskHandlePtr h, std::optional<bool>& out) -> QCoro::Task<> { out = co_await h->sleep(10s); }(handle, outcome);
    QTimer::singleShot(20, [handle] { handle->cancel(); });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    EXPECT_LT(timer.elapsed(), 5000); // far below the sleep's 10 s

    std::optional<bool> second;
    [](TaskHandlePtr h, std::optional<bool>& out) -> QCoro::Task<> {
        out = co_await h->sleepCountingSuspend(10s);
    }(handle, second);
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }, 5000)); // far below the sleep's 10 s
    EXPECT_FALSE(*second);
}

TEST(TaskHandle, SleepsRunToTheirDeadlineAndHandlesNeverShareAGeneration) {
    auto handle = std::make_shared<TaskHandle>();
    std::optional<bool> outcome;
    const auto start = TaskHandle::bootClockNow();
    [](TaskHandlePtr h, std::optional<bool>& out) -> QCoro::Task<> {
        out = co_await h->sleepCountingSuspend(60ms);
    }(handle, outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(*outcome);
    // Allows a wake-up to 5 ms early.
    EXPECT_GE(TaskHandle::bootClockNow() - start, 55ms);
    EXPECT_NE(TaskHandle().generation(), TaskHandle().generation());
}

TEST(TaskHandle, CancelWakesEverySleeperBeforeItReturns) {
    auto handle = std::make_shared<TaskHandle>();
    int woke = 0;
    auto sleeper = [](TaskHandlePtr h, int* counter) -> QCoro::Task<> {
        const bool slept = co_await h->sleep(std::chrono::hours(1));
        EXPECT_FALSE(slept);
        ++*counter;
    };
    sleeper(handle, &woke);
    sleeper(handle, &woke);
    // One reference here plus one in each suspended coroutine's frame: 1 + 2 = 3.
    EXPECT_EQ(handle.use_count(), 3);
    handle->cancel();
    // No event loop has run since cancel(), so both sleepers must have resumed inside that call.
    EXPECT_EQ(woke, 2);
    EXPECT_EQ(handle.use_count(), 1) << "both frames have ended";
    handle->cancel(); // a second cancel changes nothing
    EXPECT_EQ(woke, 2);
}
