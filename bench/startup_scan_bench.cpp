// Times the startup scan the program runs at launch over a LaunchAgents folder holding one hostile plist, against the
// same scan over an empty folder, in the same run, one shape of plist after the other:
//   arguments    a small binary plist whose "ProgramArguments" array is REFERENCES references to one empty string;
//                it reads as one ordinary job, and the ratio grows with REFERENCES only as fast as the file does when
//                the array is read in one pass;
//   sharing-*    keys chosen to share one bucket of libplist's dictionary hash, so that it compares each key it
//                inserts with all the others;
//   repeated-*   as many keys, half of them the last of the first half repeated, which libplist moves each time;
//                each in XML and in binary, of about 1 MiB and of the largest plist the scan reads (8 MiB);
//   limits-*     the worst lists still read: sharing keys filling the bounds on a dictionary's entries and on all,
//                six characters long, or 206 up to the largest plist the scan reads; each with its peer of as many
//                ordinary keys of the same length (-ordinary), the cost of the sharing being the ratio of the two.
// For each shape: the median scan, its ratio to the empty scan and how the job read; then the median time of the
// "Disabled" rewrite's reading and encoding (LaunchdPlist::withDisabled) and what came of it.
//
//   startup_scan_bench [REFERENCES] [RUNS] [SHAPE]      (defaults: 100000, 5, every shape)
//
// SHAPE runs only the shapes whose name contains it (e.g. "xml-1m", "limits"). A first round warms the cache; the
// counted rounds run both scans and the rewrite in turn; medians are printed.
#include "apps/LaunchdPlist.h"
#include "apps/StartupFiles.h"
#include "apps/StartupScanner.h"
#include "platform/PropertyList.h"
#include "support/HostilePlists.h"

#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace BenchSupport;
using HostilePlists::Format;

// A home under `root` with an empty LaunchAgents folder, and system launchd folders that do not exist.
SystemLayout layoutUnder(const QString& root) {
    SystemLayout layout;
    layout.home = root;
    layout.systemLaunchAgents = root + QStringLiteral("/no-system-agents");
    layout.systemLaunchDaemons = root + QStringLiteral("/no-system-daemons");
    QDir().mkpath(layout.userPath(layout.userLaunchAgentsRelative));
    return layout;
}

struct Shape {
    std::string name;
    std::function<QByteArray()> build;
    QString expectedLabel; // how the job must read: its label, or the file's name when the plist is refused
    QString expectedProgram;
};

// Ordinary keys as long as the sharing ones, and all of one length, so that a list grows by the same bytes with each.
QList<QByteArray> numberedKeys(int count, const QByteArray& prefix = {}) {
    QList<QByteArray> keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
        keys.append(prefix + "k" + QByteArray::number(i, 36).rightJustified(5, '0'));
    return keys;
}

QList<QByteArray> repeatedKeys(int count) {
    QList<QByteArray> keys = numberedKeys(count / 2);
    keys += QList<QByteArray>(count - keys.size(), keys.isEmpty() ? QByteArray("k") : keys.last());
    return keys;
}

// A list of about as many keys as fit in `bytes`: its size grows by nearly the same bytes with each key.
QByteArray sizedJob(Format format, const std::function<QList<QByteArray>(int)>& keys, qint64 bytes) {
    const auto job = [&](int count) { return HostilePlists::manyKeysJob(format, keys(count)); };
    const qint64 base = job(0).size();
    const qint64 perThousandKeys = job(2000).size() - job(1000).size();
    int count = int((bytes - base) * 1000 / perThousandKeys);
    QByteArray built = job(count);
    while (built.size() > bytes) {
        count -= int((built.size() - bytes) * 1000 / perThousandKeys) + 1;
        built = job(count);
    }
    return built;
}

// Keys filling the bound on one dictionary (the job's own: its label, these keys and "Tables") and, in as many tables
// as full, the bound on all, as far as the largest plist the scan reads allows.
QByteArray jobAtTheLimits(Format format, bool sharing, const QByteArray& prefix) {
    const int perDictionary = int(PropertyList::maximumDictionaryEntries);
    const QList<QByteArray> keys =
        sharing ? HostilePlists::collidingKeys(perDictionary, prefix) : numberedKeys(perDictionary, prefix);
    QByteArray job;
    for (int tables = int(PropertyList::maximumEntries / perDictionary) - 1;
         job.isEmpty() || job.size() > StartupFiles::maxPlistBytes; --tables)
        job = HostilePlists::manyKeysJob(format, keys.mid(2), tables, keys);
    return job;
}

std::vector<Shape> shapes(quint32 references) {
    const qint64 mebibyte = 1024 * 1024;
    const QString unreadable = QStringLiteral("hostile");
    std::vector<Shape> all = {
        {"arguments", [=] { return HostilePlists::manyArgumentsJob(int(references)); },
         QStringLiteral("org.t.arguments"), QStringLiteral("/usr/local/bin/first")},
    };
    using Keys = std::function<QList<QByteArray>(int count)>;
    const std::pair<const char*, Keys> kinds[] = {
        {"sharing", [](int count) { return HostilePlists::collidingKeys(count); }},
        {"repeated", repeatedKeys},
    };
    const std::pair<const char*, qint64> sizes[] = {{"1m", mebibyte}, {"cap", StartupFiles::maxPlistBytes}};
    for (const auto& kind : kinds) {
        for (const Format format : {Format::xml, Format::binary}) {
            for (const auto& size : sizes) {
                const std::string name =
                    std::string(kind.first) + (format == Format::xml ? "-xml-" : "-binary-") + size.first;
                const Keys keys = kind.second;
                const qint64 bytes = size.second;
                all.push_back({name, [=] { return sizedJob(format, keys, bytes); }, unreadable, QString()});
            }
        }
    }
    const std::pair<const char*, Format> formats[] = {{"-xml", Format::xml}, {"-binary", Format::binary}};
    const std::pair<const char*, QByteArray> lengths[] = {{"", {}}, {"-long", QByteArray(200, 'p')}};
    for (const auto& format : formats) {
        for (const auto& length : lengths) {
            for (const bool sharing : {true, false}) {
                const std::string name =
                    std::string("limits") + format.first + length.first + (sharing ? "" : "-ordinary");
                const Format spelling = format.second;
                const QByteArray prefix = length.second;
                all.push_back({name, [=] { return jobAtTheLimits(spelling, sharing, prefix); },
                               QStringLiteral("org.t.keys"), QString()});
            }
        }
    }
    return all;
}

QString rewriteOutcome(const LaunchdPlist::DisabledRewrite& rewrite) {
    if (!rewrite.readable)
        return QStringLiteral("refused as unreadable");
    if (rewrite.tooLarge)
        return QStringLiteral("refused as too large");
    // What StartupEdits then checks before it writes.
    const bool readBack = PropertyList::withinLimits(rewrite.xml) && rewrite.xml.size() <= StartupFiles::maxPlistBytes;
    return QStringLiteral("%1 bytes of XML, %2")
        .arg(rewrite.xml.size())
        .arg(readBack ? QStringLiteral("written") : QStringLiteral("refused: the scan would not read it back"));
}

void run(const Shape& shape, const SystemLayout& hostile, const SystemLayout& empty, int runs) {
    const QByteArray data = shape.build();
    QFile file(hostile.userPath(hostile.userLaunchAgentsRelative) + QStringLiteral("/hostile.plist"));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::printf("%s: could not write the plist\n", shape.name.c_str());
        return;
    }
    file.close();

    QList<StartupItem> found;
    LaunchdPlist::DisabledRewrite rewrite;
    const std::vector<std::function<void()>> contenders = {
        [&] { found = StartupScanner::scan(hostile); },
        [&] { StartupScanner::scan(empty); },
        [&] { rewrite = LaunchdPlist::withDisabled(data, true, StartupFiles::maxPlistBytes); },
    };
    const std::vector<std::vector<double>> seconds = timedRounds(contenders, runs);
    const bool readRight = found.size() == 1 && found[0].label == shape.expectedLabel &&
                           found[0].executablePath.value_or(QString()) == shape.expectedProgram;
    std::printf("%-28s %9lld bytes  scan %10.6f s  ratio/empty %10.1f  job read as expected: %-3s  "
                "rewrite %10.6f s, %s\n",
                shape.name.c_str(), static_cast<long long>(data.size()), median(seconds[0]),
                median(seconds[0]) / median(seconds[1]), readRight ? "yes" : "NO", median(seconds[2]),
                qPrintable(rewriteOutcome(rewrite)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const quint32 references = argc > 1 ? quint32(std::max(1, std::atoi(argv[1]))) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string only = argc > 3 ? argv[3] : "";
    QTemporaryDir hostileRoot;
    QTemporaryDir emptyRoot;
    const SystemLayout hostile = layoutUnder(hostileRoot.path());
    const SystemLayout empty = layoutUnder(emptyRoot.path());
    std::printf("limits: %lld entries in a dictionary, %lld in all; %d counted runs each, medians\n",
                static_cast<long long>(PropertyList::maximumDictionaryEntries),
                static_cast<long long>(PropertyList::maximumEntries), runs);
    for (const Shape& shape : shapes(references)) {
        if (shape.name.find(only) != std::string::npos)
            run(shape, hostile, empty, runs);
    }
    return 0;
}
