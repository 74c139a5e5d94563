#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

// Runs a program by absolute path with an argument list (never through a shell), standard input on the null
// device, both pipes drained while it runs. At the deadline the child is terminated, killed after a short grace
// and reaped, so no zombie and no open pipe stays behind. Blocking: call it from a background pool.
struct ChildProcessOptions {
    std::chrono::milliseconds timeout{10000};
    std::chrono::milliseconds killGrace{500};
    bool discardStandardError = false;
    QString workingDirectory;
};

struct ChildProcessResult {
    bool started = false;     // false: missing or not executable
    bool timedOut = false;
    int exitCode = -1;        // meaningful when started, not timed out and not crashed
    bool crashed = false;     // ended by a signal
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

ChildProcessResult runChildProcess(const QString& program, const QStringList& arguments,
                                   const ChildProcessOptions& options = {});
