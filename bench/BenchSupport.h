#pragma once

// What the bench programs share: timing, medians and running a peer tool with its output discarded.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace BenchSupport {

using Clock = std::chrono::steady_clock;

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double timed(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seconds each contender took in each of `runs` counted rounds, after a first round that warms the cache. The
// rounds take the contenders in turn, so a machine that slows down mid-run slows all of them alike.
inline std::vector<std::vector<double>> timedRounds(const std::vector<std::function<void()>>& contenders, int runs) {
    std::vector<std::vector<double>> seconds(contenders.size());
    for (int round = 0; round <= runs; ++round) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            const double taken = timed(contenders[i]);
            if (round > 0)
                seconds[i].push_back(taken);
        }
    }
    return seconds;
}

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

struct ChildMeasure {
    double seconds = -1;
    double megabytes = -1; // the rise of the peak resident set over the child's start
};

// Runs `work` in a forked child after `prepare`: how long it took and how far the child's peak resident set rose over
// what it held once prepared. What the parent freed is handed back first, so it is not reused unseen; -1 for what
// could not be measured.
inline ChildMeasure inChild(const std::function<void()>& prepare, const std::function<void()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        prepare();
        ::malloc_trim(0);
        const long start = statusKilobytes("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        ChildMeasure measure;
        measure.seconds = timed(work);
        const long peak = statusKilobytes("VmHWM:");
        measure.megabytes = start < 0 || peak < 0 ? -1 : double(peak - start) / 1024;
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], &measure, sizeof measure);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    ChildMeasure measure;
    if (child < 0 || ::read(pipeEnds[0], &measure, sizeof measure) != sizeof measure)
        measure = {};
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return measure;
}

// Runs a command with its output sent to /dev/null; true when it ran and exited (any exit status).
inline bool runCommand(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status);
}

} // namespace BenchSupport
