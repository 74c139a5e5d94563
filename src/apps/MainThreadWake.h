#pragma once

#include <coroutine>
#include <utility>

// Lets a main-thread coroutine wait until another main-thread job wakes it: `co_await wake.wait();`. A wake that
// comes while nobody waits is kept for the next wait, so a child that ends before its parent starts waiting is
// never missed. Single thread only; waiters re-check their own condition after each wake.
class MainThreadWake {
public:
    // QCoro copies what it awaits, so the awaiter only points back at the wake.
    struct Awaiter {
        MainThreadWake* owner;
        bool await_ready() const noexcept { return owner->m_pending; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { owner->m_waiter = waiter; }
        void await_resume() noexcept { owner->m_pending = false; }
    };

    Awaiter wait() { return Awaiter{this}; }

    void wake() {
        if (m_waiter)
            std::exchange(m_waiter, nullptr).resume();
        else
            m_pending = true;
    }

private:
    std::coroutine_handle<> m_waiter;
    bool m_pending = false;
};
