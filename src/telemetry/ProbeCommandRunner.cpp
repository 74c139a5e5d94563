#include "telemetry/ProbeCommandRunner.h"

#include "platform/ChildProcess.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

QString ProbeOutput::combined() const {
    // The report's own closing line feed is not kept: one line feed parts the two streams.
    QString report = standardOutput;
    while (report.endsWith(QLatin1Char('\n')) || report.endsWith(QLatin1Char('\r')))
        report.chop(1);
    return (report + QLatin1Char('\n') + standardError).trimmed();
}

namespace ProbeCommandRunner {

bool isExecutableFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat info {};
    return ::stat(nativePath.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(nativePath.constData(), X_OK) == 0;
}

std::optional<ProbeOutput> runCommand(const QString& executable, const QStringList& arguments,
                                      std::chrono::milliseconds timeout, qint64 outputCap) {
    if (!isExecutableFile(executable))
        return std::nullopt;
    ChildProcessOptions options;
    options.timeout = timeout;
    options.killGrace = std::chrono::milliseconds(300);
    options.outputCap = outputCap;
    const ChildProcessResult run = runChildProcess(executable, arguments, options);
    // A report cut short would parse as a wrong figure, not as a missing one.
    if (!run.started || run.timedOut || run.outputCut)
        return std::nullopt;
    // fromUtf8 puts U+FFFD in place of invalid sequences, so a garbled report still decodes.
    ProbeOutput output{QString::fromUtf8(run.standardOutput), QString::fromUtf8(run.standardError)};
    if (output.combined().isEmpty())
        return std::nullopt;
    return output;
}

} // namespace ProbeCommandRunner
