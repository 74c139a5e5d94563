// Times the startup scan the program runs at launch over a LaunchAgents folder holding one small binary plist whose
// "ProgramArguments" array is REFERENCES references to one empty string, against the same scan over an empty
// folder, in the same run. Such a file is a few hundred kilobytes and reads as one ordinary job; the last line gives
// the figure to watch, the ratio of the two medians, which grows with REFERENCES only as fast as the file does when
// the array is read in one pass.
//
//   startup_scan_bench [REFERENCES] [RUNS]      (defaults: 100000, 5)
//
// A first round warms the cache; the counted rounds run both scans in turn; medians are printed.
#include "apps/StartupScanner.h"
#include "support/HostilePlists.h"

#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace BenchSupport;

// A home under `root` with an empty LaunchAgents folder, and system launchd folders that do not exist.
SystemLayout layoutUnder(const QString& root) {
    SystemLayout layout;
    layout.home = root;
    layout.systemLaunchAgents = root + QStringLiteral("/no-system-agents");
    layout.systemLaunchDaemons = root + QStringLiteral("/no-system-daemons");
    QDir().mkpath(layout.userPath(layout.userLaunchAgentsRelative));
    return layout;
}

} // namespace

int main(int argc, char** argv) {
    const quint32 references = argc > 1 ? quint32(std::max(1, std::atoi(argv[1]))) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir hostileRoot;
    QTemporaryDir emptyRoot;
    const SystemLayout hostile = layoutUnder(hostileRoot.path());
    const SystemLayout empty = layoutUnder(emptyRoot.path());
    const QByteArray job = HostilePlists::manyArgumentsJob(int(references));
    QFile file(hostile.userPath(hostile.userLaunchAgentsRelative) + QStringLiteral("/arguments.plist"));
    if (!file.open(QIODevice::WriteOnly) || file.write(job) != job.size())
        return 1;
    file.close();

    QList<StartupItem> found;
    const std::vector<std::function<void()>> contenders = {
        [&] { found = StartupScanner::scan(hostile); },
        [&] { StartupScanner::scan(empty); },
    };
    const std::vector<std::vector<double>> seconds = timedRounds(contenders, runs);
    const double hostileSeconds = median(seconds[0]);
    const double emptySeconds = median(seconds[1]);
    const bool readRight = found.size() == 1 && found[0].executablePath == QStringLiteral("/usr/local/bin/first");
    std::printf("plist: %u references to one empty string, %lld bytes (%d counted runs each, medians)\n", references,
                static_cast<long long>(job.size()), runs);
    std::printf("job read as expected: %s\n", readRight ? "yes" : "NO");
    std::printf("scan with the plist:  %10.6f s\n", hostileSeconds);
    std::printf("scan of empty folder: %10.6f s\n", emptySeconds);
    std::printf("ratio plist/empty: %.1f\n", hostileSeconds / emptySeconds);
    return 0;
}
