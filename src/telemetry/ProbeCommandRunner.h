#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// What a probe tool printed. Standard error stays apart so a parser that reads "the last line" of a report is never
// handed a warning instead.
struct ProbeOutput {
    QString standardOutput;
    QString standardError;

    // Standard output, a line feed, standard error, trimmed at both ends.
    QString combined() const;
};

// Runs one probe tool by absolute path with a fixed argument list, never through a shell. Both pipes are drained
// while it runs; at the deadline the tool is terminated, killed after a short grace and reaped. The exit status is
// never looked at: callers judge by the text. Nothing comes back when the path is not an executable file, the tool
// does not start, passes the deadline, prints past the output cap, or prints only white space. Blocking: call it
// from a background pool.
namespace ProbeCommandRunner {

inline constexpr qint64 defaultOutputCap = 4 * 1024 * 1024;

std::optional<ProbeOutput> runCommand(const QString& executable, const QStringList& arguments,
                                      std::chrono::milliseconds timeout, qint64 outputCap = defaultOutputCap);

bool isExecutableFile(const QString& path);

} // namespace ProbeCommandRunner
