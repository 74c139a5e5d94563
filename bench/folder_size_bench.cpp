// Times the folder allocated size (the measurement of the cleaning zones) against `du -s` over one folder, in the
// same run. The last line gives the figure to watch: the median of the per-round time ratios.
//
//   folder_size_bench [FOLDER] [RUNS]      (defaults: /usr, 5)
//
// A first round warms the cache; the counted rounds run both in turn; medians are printed.
#include "platform/FolderAllocatedSize.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

using namespace BenchSupport;

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/usr";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    quint64 bytes = 0;
    bool duRan = true;
    const std::vector<std::string> du = {"du", "-s", folder};
    const std::vector<std::function<void()>> contenders = {
        [&] { bytes = FolderAllocatedSize::measure(folder); },
        [&] { duRan = runCommand(du) && duRan; },
    };
    const std::vector<std::vector<double>> seconds = timedRounds(contenders, runs);
    if (!duRan) {
        std::fprintf(stderr, "du could not run\n");
        return 1;
    }
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run)
        ratios.push_back(seconds[0][size_t(run)] / seconds[1][size_t(run)]);
    std::printf("folder: %s (%d runs)\n", folder.c_str(), runs);
    std::printf("folder allocated size: %llu bytes in %.3f s\n", static_cast<unsigned long long>(bytes),
                median(seconds[0]));
    std::printf("du -s: %.3f s\n", median(seconds[1]));
    std::printf("ratio size/du: %.3f\n", median(ratios));
    return 0;
}
