#pragma once

// What the bench programs share: timing, medians and running a peer tool with its output discarded.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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
