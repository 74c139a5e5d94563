#include "platform/ChildProcess.h"

#include <QProcess>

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
    process.start();
    if (!process.waitForStarted(5000))
        return result;
    result.started = true;

    // waitForFinished keeps reading both pipes into QProcess's buffers, so a chatty child never blocks.
    if (!process.waitForFinished(int(options.timeout.count()))) {
        result.timedOut = true;
        process.terminate();
        if (!process.waitForFinished(int(options.killGrace.count()))) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
    result.crashed = !result.timedOut && process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    if (!options.discardStandardError)
        result.standardError = process.readAllStandardError();
    return result;
}
