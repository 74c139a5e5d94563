/*
 * Queues helper jobs on one shared pool, runs the body on the calling thread as well, then closes
 * the roster and waits for the helpers that signed in. A job signs in under the roster's lock
 * before it touches the body, so it is either counted in that wait or finds the roster closed and
 * leaves.
 */
#include "platform/WorkerTeam.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// File-system walks are bound by system calls; past 16 threads the kernel's locks take the gain.
constexpr int largestTeam = 16;

QThreadPool& pool() {
    // Not deleted at exit, so no QThreadPool destructor waits there for running jobs.
    static QThreadPool* shared = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(largestTeam);
        return made;
    }();
    return *shared;
}

struct Roster {
    std::mutex lock;
    std::condition_variable allReturned;
    bool closed = false;
    int running = 0;
};

} // namespace

namespace WorkerTeam {

int defaultSize() {
    return std::clamp(QThread::idealThreadCount(), 1, largestTeam);
}

void run(int count, const std::function<void(int worker)>& body) {
    count = std::clamp(count, 1, largestTeam);
    // Shared with the jobs, because one still queued may start after run() has returned and needs
    // the lock and the flag.
    auto roster = std::make_shared<Roster>();
    for (int worker = 1; worker < count; ++worker) {
        pool().start([roster, worker, &body] {
            {
                const std::lock_guard guard(roster->lock);
                if (roster->closed)
                    return; // the team is done: `body` may no longer exist
                ++roster->running;
            }
            body(worker);
            const std::lock_guard guard(roster->lock);
            if (--roster->running == 0)
                roster->allReturned.notify_all();
        });
    }
    body(0);
    std::unique_lock guard(roster->lock);
    roster->closed = true;
    roster->allReturned.wait(guard, [&] { return roster->running == 0; });
}

} // namespace WorkerTeam
