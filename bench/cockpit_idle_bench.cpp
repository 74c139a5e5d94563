// Runs the program offscreen on the cockpit, its first screen, and measures what it costs while nobody touches it:
// the process's CPU time over a fixed number of memory-sampler ticks (2 s each), after a warm-up that covers the
// start and the first refreshes. The last line gives the figure to watch: CPU time per wall time, in per cent of
// one core.
//
//   cockpit_idle_bench [PROGRAM] [TICKS] [WARMUP_SECONDS]   (defaults: tidewright next to this bench, 15, 6)
//
// The program runs with a HOME, XDG folders and runtime folder of its own, so it meets no other instance.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

using BenchSupport::Clock;
constexpr int samplerTickMs = 2000;

// utime + stime of a process or a thread, in seconds, from its stat file; nothing once it is gone.
std::optional<double> cpuSeconds(const QString& statPath) {
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks: the fields are counted after its closing bracket.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    // After the name: state is field 3 of the full line, utime field 14 and stime field 15.
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

std::optional<double> cpuSeconds(qint64 pid) {
    return cpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
}

// CPU seconds per thread name: the main thread, the sound output's thread, the pools.
QMap<QString, double> cpuSecondsByThread(qint64 pid) {
    QMap<QString, double> byName;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (tid == QString::number(pid))
            name = QStringLiteral("main thread");
        else if (name.startsWith(QStringLiteral("SDLAudio")))
            name = QStringLiteral("sound output");
        else
            name = QStringLiteral("other threads");
        byName[name] += cpuSeconds(tasks.filePath(tid + QStringLiteral("/stat"))).value_or(0);
    }
    return byName;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString program =
        args.size() > 1 ? args[1] : QDir(app.applicationDirPath()).filePath(QStringLiteral("tidewright"));
    const int ticks = args.size() > 2 ? std::max(1, args[2].toInt()) : 15;
    const int warmupSeconds = args.size() > 3 ? std::max(0, args[3].toInt()) : 6;

    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(variable).toLower());
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(variable), path);
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, QStringList());
    if (!process.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 1;
    }
    const qint64 pid = process.processId();
    if (process.waitForFinished(warmupSeconds * 1000)) {
        std::fprintf(stderr, "the program ended during the warm-up\n");
        return 1;
    }
    const std::optional<double> before = cpuSeconds(pid);
    const QMap<QString, double> threadsBefore = cpuSecondsByThread(pid);
    const auto start = Clock::now();
    const bool ended = process.waitForFinished(ticks * samplerTickMs);
    const std::optional<double> after = cpuSeconds(pid);
    const QMap<QString, double> threadsAfter = cpuSecondsByThread(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    process.terminate();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (ended || !before || !after) {
        std::fprintf(stderr, "the program ended during the measurement\n");
        return 1;
    }
    const double cpu = *after - *before;
    std::printf("sampler ticks: %d (%.1f s wall)\n", ticks, wall);
    // A thread that ended during the measurement drops out of the breakdown, not out of the total.
    for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it)
        std::printf("  %s: %.2f %%\n", qPrintable(it.key()),
                    (it.value() - threadsBefore.value(it.key())) / wall * 100.0);
    std::printf("cpu seconds per wall minute: %.3f\n", cpu / wall * 60.0);
    std::printf("idle cpu percent: %.2f\n", cpu / wall * 100.0);
    return 0;
}
