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

void appendBigEndian(QByteArray& out, quint64 value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// {Label: "org.bench.arguments", ProgramArguments: ["/usr/local/bin/first", "" x references]}, 4-byte references.
QByteArray manyArgumentsJob(quint32 references) {
    QByteArray array("\xAF\x12", 2);
    appendBigEndian(array, references + 1, 4);
    appendBigEndian(array, 5, 4);
    for (quint32 i = 0; i < references; ++i)
        appendBigEndian(array, 6, 4);
    QByteArray dictionary("\xD2", 1);
    for (const quint64 reference : {1, 2, 3, 4})
        appendBigEndian(dictionary, reference, 4);
    const QList<QByteArray> objects = {dictionary,
                                       QByteArray("\x55Label"),
                                       QByteArray("\x5F\x10\x10ProgramArguments"),
                                       QByteArray("\x5F\x10\x13org.bench.arguments"),
                                       array,
                                       QByteArray("\x5F\x10\x14/usr/local/bin/first"),
                                       QByteArray("\x50")};
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint64(out.size()));
        out += object;
    }
    const quint64 tableOffset = quint64(out.size());
    for (const quint64 offset : offsets)
        appendBigEndian(out, offset, 4);
    out += QByteArray(6, '\0');
    out.append(char(4));
    out.append(char(4));
    appendBigEndian(out, quint64(objects.size()), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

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
    const QByteArray job = manyArgumentsJob(references);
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
