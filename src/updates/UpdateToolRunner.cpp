#include "updates/UpdateScanner.h"

#include "platform/ChildProcess.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool UpdateScanner::isExecutableFile(const QString& path) {
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat info {};
    return !path.isEmpty() && ::stat(nativePath.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(nativePath.constData(), X_OK) == 0;
}

UpdateToolResult UpdateScanner::runTool(const QString& path, const QStringList& arguments,
                                        std::chrono::milliseconds timeout, std::chrono::milliseconds killGrace) {
    if (!isExecutableFile(path))
        return UpdateToolResult::missing();

    ChildProcessOptions options;
    options.timeout = timeout;
    options.killGrace = killGrace;
    const ChildProcessResult run = runChildProcess(path, arguments, options);
    // A listing cut at the output cap is not a listing: half of it would read as a wrong answer.
    if (!run.started || run.timedOut || run.outputCut)
        return UpdateToolResult::failed();

    // fromUtf8 puts U+FFFD in place of bad sequences, so a garbled listing still decodes.
    const QString standardOutput = QString::fromUtf8(run.standardOutput);
    if (!run.crashed && run.exitCode == 0)
        return UpdateToolResult::output(standardOutput);

    const QString combined = (standardOutput + QLatin1Char('\n') + QString::fromUtf8(run.standardError)).trimmed();
    if (combined.isEmpty())
        return UpdateToolResult::failed();
    return UpdateToolResult::output(combined);
}

UpdateToolResult UpdateScanner::combineTwoPaths(const UpdateToolResult& first, const UpdateToolResult& second) {
    if (first.isOutput())
        return first;
    if (first.isMissing())
        return second;
    return second.isOutput() ? second : UpdateToolResult::failed();
}
