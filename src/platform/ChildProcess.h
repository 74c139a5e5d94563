#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>

class QProcess;

// Runs a program by absolute path with an argument list (never through a shell), standard input on the null
// device, both pipes drained while it runs. The child leads a session of its own, so everything it starts
// (a script's children included) can be signalled as one group. At the deadline, or when a captured stream
// passes its cap, the group is terminated, killed after a short grace and the child reaped, so no zombie, no
// orphan of the group and no open pipe stays behind. Blocking: call it from a background pool.
struct ChildProcessOptions {
    // A negative timeout waits for the child however long it runs (a dialog that waits for the user).
    std::chrono::milliseconds timeout{10000};
    std::chrono::milliseconds killGrace{500};
    bool discardStandardError = false;
    QString workingDirectory;
    // Each captured stream keeps at most this many bytes; a tool printing without end is stopped there.
    qint64 outputCap = 16 * 1024 * 1024;
};

struct ChildProcessResult {
    bool started = false; // false: missing or not executable
    bool timedOut = false;
    bool outputCut = false; // a stream passed the cap: the child was stopped and its output is incomplete
    int exitCode = -1;      // meaningful when started, not timed out, not cut and not crashed
    bool crashed = false;   // ended by a signal
    QByteArray standardOutput;
    QByteArray standardError;
    QString launchError; // why it could not start, when not started

    bool succeeded() const { return started && !timedOut && !outputCut && !crashed && exitCode == 0; }
};

ChildProcessResult runChildProcess(const QString& program, const QStringList& arguments,
                                   const ChildProcessOptions& options = {});

// Waits for a started child to end, looking again every 50 ms until the timeout. Returns true when the child has
// ended, false when it still runs at the deadline. It neither terminates the child nor consumes its output; the
// pipes are drained into the process's buffers while waiting, so a chatty child never blocks on a full pipe.
// Blocking: the calling thread waits at most the timeout plus one step.
bool waitForExit(QProcess& process, std::chrono::milliseconds timeout);
