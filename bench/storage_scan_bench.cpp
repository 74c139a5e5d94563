// Times the storage scan engine against `du -sx`, `find -xdev -printf '%s\n'` and, when it is installed, the
// parallel `gdu -n -p` over one folder, in the same run, and measures the peak memory of a scan with the same-size
// groups on. The last two lines give the figures to watch: the time of a scan with groups against gdu's (median
// of the per-round ratios) and the bytes of memory it takes per counted file.
//
//   storage_scan_bench [FOLDER] [RUNS]      (defaults: /usr, 5)
//
// A first round warms the cache; the counted rounds run every contender in turn; medians are printed.
#include "disk/StorageScanEngine.h"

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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace BenchSupport;

// Peak resident memory (KiB) of a forked child that runs `work`, less that of a child doing nothing.
long childPeakKiB(const std::function<void()>& work) {
    const auto peakOf = [](const std::function<void()>& body) -> long {
        const pid_t child = fork();
        if (child == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child)
            return -1;
        return usage.ru_maxrss;
    };
    const long base = peakOf([] {});
    const long peak = peakOf(work);
    return base < 0 || peak < 0 ? -1 : peak - base;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/usr";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString root = QString::fromStdString(folder);
    const StorageScanEngine engine;

    // Measured first, while this process holds no earlier result that a child would inherit.
    const long peakKiB = childPeakKiB([&] { engine.scan(root, 20, true); });

    StorageScanResult plain;
    StorageScanResult grouped;
    const std::vector<std::string> du = {"du", "-sx", folder};
    const std::vector<std::string> find = {"find", folder, "-xdev", "-printf", "%s\n"};
    const std::vector<std::string> gdu = {"gdu", "-n", "-p", folder};
    const bool hasGdu = runCommand({"gdu", "--version"});
    bool toolsRan = true;
    std::vector<std::function<void()>> contenders = {
        [&] { plain = engine.scan(root, 20, false); },
        [&] { grouped = engine.scan(root, 20, true); },
        [&] { toolsRan = runCommand(du) && toolsRan; },
        [&] { toolsRan = runCommand(find) && toolsRan; },
    };
    if (hasGdu)
        contenders.push_back([&] { toolsRan = runCommand(gdu) && toolsRan; });
    const std::vector<std::vector<double>> seconds = timedRounds(contenders, runs);
    std::vector<double> ratioToDu;
    std::vector<double> groupsToGdu;
    for (int run = 0; run < runs; ++run) {
        ratioToDu.push_back(seconds[0][size_t(run)] / seconds[2][size_t(run)]);
        if (hasGdu)
            groupsToGdu.push_back(seconds[1][size_t(run)] / seconds[4][size_t(run)]);
    }
    const double ours = median(seconds[0]);
    const double oursGroups = median(seconds[1]);
    const double duSeconds = median(seconds[2]);
    const double findSeconds = median(seconds[3]);

    qint64 groupedFiles = 0;
    for (const auto& group : grouped.duplicateGroups)
        groupedFiles += group.files.size();

    const double files = double(std::max<qint64>(plain.scannedFilesCount, 1));
    std::printf("folder: %s (%d counted runs each, medians, warm cache)\n", folder.c_str(), runs);
    std::printf("files counted: %lld, inaccessible: %lld, same-size groups: %lld holding %lld files\n",
                static_cast<long long>(plain.scannedFilesCount), static_cast<long long>(plain.inaccessibleItemsCount),
                static_cast<long long>(grouped.duplicateGroups.size()), static_cast<long long>(groupedFiles));
    std::printf("engine, top 20:          %8.3f s  %10.0f files/s\n", ours, files / ours);
    std::printf("engine, top 20 + groups: %8.3f s  %10.0f files/s\n", oursGroups, files / oursGroups);
    std::printf("du -sx:                  %8.3f s  %10.0f files/s\n", duSeconds, files / duSeconds);
    std::printf("find -xdev -printf:      %8.3f s  %10.0f files/s\n", findSeconds, files / findSeconds);
    const double gduSeconds = hasGdu ? median(seconds[4]) : 0;
    if (hasGdu)
        std::printf("gdu -n -p:               %8.3f s  %10.0f files/s\n", gduSeconds, files / gduSeconds);
    std::printf("ratio ours/du: %.2f (median of per-round ratios %.2f)   ours+groups/du: %.2f   ours/find: %.2f\n",
                ours / duSeconds, median(ratioToDu), oursGroups / duSeconds, ours / findSeconds);
    if (hasGdu)
        std::printf("ratio ours/gdu: %.2f   ours+groups/gdu: %.2f\n", ours / gduSeconds, oursGroups / gduSeconds);
    const double bytesPerFile = peakKiB >= 0 ? double(peakKiB) * 1024.0 / files : -1;
    if (peakKiB >= 0)
        std::printf("peak memory with groups: %.1f MiB (x 5,000,000 files = %.0f MiB)\n", double(peakKiB) / 1024.0,
                    bytesPerFile * 5e6 / 1048576.0);
    if (!toolsRan)
        std::printf("note: du, find or gdu could not be run; their figures are not comparable\n");
    if (hasGdu)
        std::printf("ratio groups/gdu: %.2f\n", median(groupsToGdu));
    else
        std::printf("ratio groups/gdu: n/a (gdu is not installed)\n");
    std::printf("bytes per file with groups: %.1f\n", bytesPerFile);
    return 0;
}
