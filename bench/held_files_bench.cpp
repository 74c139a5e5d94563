// How long reading what processes use takes for one process with many descriptors and many threads that share its
// descriptor table (a browser, a build server): each thread's table read again against each table read once.
#include "BenchSupport.h"

#include "platform/HeldFiles.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int descriptorCount = 5000;
constexpr int threadCount = 200;
constexpr int rounds = 5;

} // namespace

int main() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // The soft limit becomes 6000, or the hard limit where that is lower; the 1000 spare leave
    // room for descriptors opened besides the 5000.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, descriptorCount + 1000);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> descriptors;
    for (int i = 0; i < descriptorCount; ++i) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Reaching the limit early is no error: the bench goes on with fewer descriptors, and the
        // report prints the number really held.
        if (fd < 0)
            break;
        descriptors.push_back(fd);
    }
    std::mutex lock;
    std::condition_variable released;
    bool done = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&] {
            // Waiting gives the mutex up, so all the threads can sleep here at once, alive but
            // idle, while the reads are timed.
            std::unique_lock guard(lock);
            released.wait(guard, [&] { return done; });
        });

    // Answering false for each pair denies any sharing, so the same table is read again for each
    // thread.
    const HeldFiles::SharesTable everyThreadItsOwn = [](pid_t, pid_t) { return false; };
    std::vector<double> once;
    std::vector<double> perThread;
    for (int round = 0; round < rounds; ++round) {
        once.push_back(BenchSupport::timed([] { HeldFiles::read(); }));
        perThread.push_back(BenchSupport::timed([&] { HeldFiles::read("/proc", everyThreadItsOwn); }));
    }
    const double shared = BenchSupport::median(once);
    const double unshared = BenchSupport::median(perThread);
    std::printf("held files, one process with %zu descriptors and %d threads (median of %d):\n", descriptors.size(),
                threadCount, rounds);
    std::printf("  shared table read once : %.3f s\n", shared);
    std::printf("  every thread's table   : %.3f s\n", unshared);
    // Above 1, reading once is faster: 0.02 s against 0.50 s prints 25.0x.
    std::printf("  ratio                  : %.1fx\n", shared > 0 ? unshared / shared : 0.0);

    {
        // Set under the mutex, so no thread can miss the wake-up between testing the flag and
        // falling asleep.
        const std::lock_guard guard(lock);
        done = true;
    }
    released.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    for (const int fd : descriptors)
        ::close(fd);
    return 0;
}
