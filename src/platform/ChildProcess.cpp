#include "platform/ChildProcess.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

#include <errno.h>
#include <signal.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Short enough that a stream flooding at pipe speed passes its cap by little before it is noticed.
constexpr std::chrono::milliseconds collectStep{10};

void signalGroup(qint64 leader, int signal) {
    if (leader > 0)
        ::kill(-pid_t(leader), signal);
}

// Moves what QProcess has buffered into the result; true when a stream passed the cap (it is then cut to it).
bool collect(QProcess& process, ChildProcessResult& result, qint64 cap, bool keepStandardError) {
    result.standardOutput += process.readAllStandardOutput();
    if (keepStandardError)
        result.standardError += process.readAllStandardError();
    bool passed = false;
    for (QByteArray* stream : {&result.standardOutput, &result.standardError}) {
        if (stream->size() > cap) {
            stream->truncate(qsizetype(std::max<qint64>(cap, 0)));
            passed = true;
        }
    }
    return passed;
}

// waitForReadyRead keeps reading both pipes into QProcess's buffers, so a chatty child never blocks; it returns
// as soon as standard output grew, so the buffers are emptied in small steps. Once the child has closed its
// standard output it answers at once, and the step falls back to waiting for the end.
void waitStep(QProcess& process, std::chrono::milliseconds step) {
    const auto start = Clock::now();
    if (process.waitForReadyRead(int(step.count())) || process.state() == QProcess::NotRunning)
        return;
    if (Clock::now() - start < std::chrono::milliseconds{1})
        process.waitForFinished(int(step.count()));
}

// Ends the whole group: a polite signal, the grace, then the kill for whatever still runs, and the reap.
void stopGroup(QProcess& process, qint64 leader, std::chrono::milliseconds grace) {
    signalGroup(leader, SIGTERM);
    process.waitForFinished(int(grace.count()));
    signalGroup(leader, SIGKILL);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
}

// Why the program could not start, in French: the same check the kernel made, with its reason. Qt's own text
// ("execvp: No such file or directory") is kept only when the program looks runnable.
QString launchFailure(const QString& program, const QString& qtReason) {
    const QByteArray path = QFile::encodeName(program);
    if (::access(path.constData(), X_OK) == 0)
        return QStringLiteral("le programme « %1 » n’a pas pu démarrer (%2)").arg(program, qtReason);
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("le fichier « %1 » n’existe pas").arg(program);
    case EACCES:
    case EPERM:
        return QStringLiteral("permission refusée pour « %1 »").arg(program);
    default:
        return QStringLiteral("le programme « %1 » n’a pas pu démarrer (%2)").arg(program, qtReason);
    }
}

} // namespace

ChildProcessResult runChildProcess(const QString& program, const QStringList& arguments,
                                   const ChildProcessOptions& options) {
    ChildProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (options.discardStandardError)
        process.setStandardErrorFile(QProcess::nullDevice());
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    if (!process.waitForStarted(5000)) {
        result.launchError = launchFailure(program, process.errorString());
        return result;
    }
    result.started = true;
    const qint64 leader = process.processId();

    const bool waitsForever = options.timeout < std::chrono::milliseconds::zero();
    const auto deadline = waitsForever ? Clock::time_point::max() : Clock::now() + options.timeout;
    while (process.state() != QProcess::NotRunning) {
        const auto now = Clock::now();
        if (now >= deadline) {
            result.timedOut = true;
            break;
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        waitStep(process, std::min(remaining, collectStep));
        if (collect(process, result, options.outputCap, !options.discardStandardError)) {
            result.outputCut = true;
            break;
        }
    }
    if (result.timedOut || result.outputCut)
        stopGroup(process, leader, options.killGrace);
    if (collect(process, result, options.outputCap, !options.discardStandardError))
        result.outputCut = true;
    const bool stopped = result.timedOut || result.outputCut;
    result.crashed = !stopped && process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
}

bool waitForExit(QProcess& process, std::chrono::milliseconds timeout) {
    constexpr std::chrono::milliseconds step{50};
    const auto deadline = Clock::now() + timeout;
    // A thread without an event loop only learns that the child ended inside waitForFinished, so the polling
    // sleep is a bounded waitForFinished: it also returns as soon as the child ends.
    while (process.state() != QProcess::NotRunning) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        process.waitForFinished(int(std::clamp(remaining, std::chrono::milliseconds{1}, step).count()));
    }
    return process.state() == QProcess::NotRunning;
}
