#include "apps/ResidualScanner.h"

#include "apps/BundleIdentifier.h"
#include "apps/InstalledAppScanner.h"
#include "platform/ChildProcess.h"
#include "platform/StoragePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>

namespace {

bool existsFollowingLinks(const QString& path) {
    struct stat info {};
    return ::stat(StoragePaths::toNative(path).constData(), &info) == 0;
}

bool isRealDirectory(const QString& path) {
    struct stat info {};
    return ::lstat(StoragePaths::toNative(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void sortEntries(QList<AppFileEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const AppFileEntry& a, const AppFileEntry& b) {
        if (a.isResidual != b.isResidual)
            return !a.isResidual;
        if (a.sizeBytes != b.sizeBytes)
            return a.sizeBytes > b.sizeBytes;
        return a.path < b.path;
    });
}

// Letter case is ignored as the file systems the program was designed for ignore it. Compared, not lowered:
// toLower() would turn the bytes of a name that is not UTF-8 into U+FFFD.
bool sameIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool insideIgnoringCase(const QString& path, const QString& folder) {
    return sameIgnoringCase(path, folder) || path.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive);
}

// Spotlight also indexes the contents of the other applications; those belong to them, not to this one.
bool insideAnotherBundle(const QString& path, const QStringList& otherBundlePaths) {
    const QString cleaned = QDir::cleanPath(path);
    for (const QString& bundle : otherBundlePaths) {
        if (insideIgnoringCase(cleaned, QDir::cleanPath(bundle)))
            return true;
    }
    return false;
}

class Gatherer {
public:
    Gatherer(const QString& appPath, const ResidualScanner::RowCallback& onRow) : m_appPath(appPath), m_onRow(onRow) {}

    void addBundle() {
        m_seen.insert(m_appPath);
        m_entries.append(
            AppFileEntry{QUuid::createUuid(), m_appPath, InstalledAppScanner::folderSizeBytes(m_appPath), false, true});
        m_onRow(m_appPath, false);
    }

    // Paths are told apart byte for byte: here two spellings are two files.
    void keep(const QString& path) {
        if (m_seen.contains(path) || !existsFollowingLinks(path))
            return;
        m_seen.insert(path);
        AppFileEntry entry{QUuid::createUuid(), path, 0, path != m_appPath, isRealDirectory(path)};
        entry.sizeBytes =
            entry.isDirectory ? InstalledAppScanner::folderSizeBytes(path) : ResidualScanner::fileSizeBytes(path);
        m_entries.append(entry);
        m_onRow(path, entry.isResidual);
    }

    QList<AppFileEntry> sorted() {
        sortEntries(m_entries);
        return m_entries;
    }

private:
    QString m_appPath;
    const ResidualScanner::RowCallback& m_onRow;
    QSet<QString> m_seen;
    QList<AppFileEntry> m_entries;
};

} // namespace

namespace ResidualScanner {

QList<AppFileEntry> scan(const InstalledApp& app, const ResidualScanSettings& settings, const RowCallback& onRow,
                         std::mutex& lock, const bool& stopFlag) {
    const auto stopRequested = [&] {
        const std::lock_guard guard(lock);
        return stopFlag;
    };
    Gatherer gatherer(app.path, onRow);
    gatherer.addBundle();
    if (stopRequested())
        return gatherer.sorted();

    const std::optional<QString> identifier = readBundleIdentifier(app.path);
    for (const QString& candidate : candidatePaths(app.name, identifier, settings.libraryFolder)) {
        if (stopRequested())
            return gatherer.sorted();
        gatherer.keep(candidate);
    }
    if (stopRequested() || !identifier || !isSpotlightQueryIdentifier(*identifier))
        return gatherer.sorted();

    const QString home = settings.homeFolder.isEmpty() ? QFileInfo(settings.libraryFolder).path() : settings.homeFolder;
    const QStringList queries = {QStringLiteral("kMDItemCFBundleIdentifier == '%1'").arg(*identifier),
                                 QStringLiteral("kMDItemWhereFroms == '%1'").arg(*identifier)};
    for (const QString& query : queries) {
        if (stopRequested())
            return gatherer.sorted();
        const QStringList results =
            runToolLines(settings.mdfind, {QStringLiteral("-0"), query}, settings.spotlightLimit);
        for (const QString& result : results) {
            if (stopRequested())
                return gatherer.sorted();
            const auto path = spotlightResultPath(result, home, app.path);
            if (!path || insideAnotherBundle(*path, settings.otherBundlePaths))
                continue;
            gatherer.keep(*path);
        }
    }
    return gatherer.sorted();
}

QStringList candidatePaths(const QString& appName, const std::optional<QString>& bundleIdentifier,
                           const QString& libraryFolder) {
    QStringList relative;
    if (bundleIdentifier && isUsableAsPathComponent(*bundleIdentifier)) {
        const QString& b = *bundleIdentifier;
        relative << QStringLiteral("Caches/") + b << QStringLiteral("Caches/") + b + QStringLiteral(".binarycookies")
                 << QStringLiteral("Preferences/") + b + QStringLiteral(".plist") << QStringLiteral("Preferences/") + b
                 << QStringLiteral("Application Support/") + b << QStringLiteral("Application Scripts/") + b
                 << QStringLiteral("Containers/") + b << QStringLiteral("Group Containers/") + b
                 << QStringLiteral("HTTPStorages/") + b
                 << QStringLiteral("HTTPStorages/") + b + QStringLiteral(".binarycookies")
                 << QStringLiteral("Cookies/") + b + QStringLiteral(".binarycookies") << QStringLiteral("WebKit/") + b
                 << QStringLiteral("Logs/") + b
                 << QStringLiteral("Saved Application State/") + b + QStringLiteral(".savedState")
                 << QStringLiteral("LaunchAgents/") + b + QStringLiteral(".plist");
    }
    if (isUsableAsPathComponent(appName)) {
        const QString& n = appName;
        relative << QStringLiteral("Application Support/") + n << QStringLiteral("Caches/") + n
                 << QStringLiteral("Logs/") + n << QStringLiteral("Preferences/") + n + QStringLiteral(".plist")
                 << QStringLiteral("Saved Application State/") + n + QStringLiteral(".savedState");
    }
    QStringList paths;
    for (const QString& path : relative)
        paths.append(libraryFolder + QLatin1Char('/') + path);
    return paths;
}

std::optional<QString> spotlightResultPath(const QString& result, const QString& homeFolder, const QString& appPath) {
    if (!result.startsWith(QLatin1Char('/')) || result.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    const QString path = QDir::cleanPath(result);
    const QString home = QDir::cleanPath(homeFolder);
    const bool homeOrAbove = path == QLatin1String("/") || insideIgnoringCase(home, path);
    if (homeOrAbove || sameIgnoringCase(path, QDir::cleanPath(appPath)))
        return std::nullopt;
    return path;
}

QStringList runToolLines(const QString& executable, const QStringList& arguments, std::chrono::milliseconds timeout) {
    const QFileInfo tool(executable);
    if (!tool.isFile() || !tool.isExecutable())
        return {};
    ChildProcessOptions options;
    options.timeout = timeout;
    options.discardStandardError = true;
    const ChildProcessResult run = runChildProcess(executable, arguments, options);
    if (!run.started || run.timedOut || run.outputCut)
        return {};
    QStringList records;
    for (const QByteArray& record : run.standardOutput.split('\0')) {
        if (!record.isEmpty())
            records.append(StoragePaths::fromNative(record));
    }
    return records;
}

quint64 fileSizeBytes(const QString& path) {
    struct stat info {};
    if (::lstat(StoragePaths::toNative(path).constData(), &info) != 0 || info.st_size < 0)
        return 0;
    return quint64(info.st_size);
}

} // namespace ResidualScanner
