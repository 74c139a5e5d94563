#pragma once

#include "apps/InstalledApp.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// Where one residual scan looks and how long a Spotlight query may take.
struct ResidualScanSettings {
    QString libraryFolder; // the user's Library folder
    QString mdfind;        // the Spotlight tool
    std::chrono::milliseconds spotlightLimit{3000};
    QStringList otherBundlePaths; // the other installed applications' bundles
    QString homeFolder;           // the user's home folder; empty: the Library folder's parent
};

// Finds the files one application leaves behind. Stateless and blocking; runs on a background thread.
namespace ResidualScanner {

using RowCallback = std::function<void(const QString& path, bool isResidual)>;

// The bundle, then the existing Library candidates, then what Spotlight finds under the bundle identifier.
// onRow is called for each accepted path, without the lock. stopFlag is only read, under lock, between steps;
// once it is raised the entries found so far are returned, sorted: the bundle first, then larger first.
QList<AppFileEntry> scan(const InstalledApp& app, const ResidualScanSettings& settings, const RowCallback& onRow,
                         std::mutex& lock, const bool& stopFlag);

// Library paths named after the bundle identifier and after the application's name, each only when it is usable
// as one path component.
QStringList candidatePaths(const QString& appName, const std::optional<QString>& bundleIdentifier,
                           const QString& libraryFolder);

// A Spotlight result as the path to keep, spelled lexically clean (no "//", "." or trailing "/"); nothing for a
// relative path, a path with a ".." component, "/", the home folder or one of its ancestors, and the application's
// own bundle in any spelling, none of which is ever a leftover.
std::optional<QString> spotlightResultPath(const QString& result, const QString& homeFolder, const QString& appPath);

// Runs a tool that ends each record with a NUL byte (mdfind -0) and returns its non-empty records, untrimmed,
// since a file name may begin or end with white space or hold a line feed. Standard error goes to the null
// device. An absent tool, a failed launch, a run past the limit or one whose output passes the child-process cap
// (the child is then killed and reaped) gives an empty list.
QStringList runToolLines(const QString& executable, const QStringList& arguments, std::chrono::milliseconds timeout);

// The size of one item, its link not followed; 0 when it cannot be read.
quint64 fileSizeBytes(const QString& path);

} // namespace ResidualScanner
