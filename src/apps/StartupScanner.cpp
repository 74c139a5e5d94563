#include "apps/StartupScanner.h"

#include "apps/LaunchdPlist.h"
#include "apps/StartupFiles.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace {

const QString plistSuffix = QStringLiteral(".plist");

struct ScannedEntry {
    QString label;
    bool enabled = true;
    QString program;
};

ScannedEntry readEntry(const QString& folder, const QString& fileName, const QString& baseName) {
    ScannedEntry entry{baseName, true, QString()};
    const auto data = StartupFiles::FolderEntry(folder, fileName).readRegularFile();
    const auto job = data ? LaunchdPlist::readJob(*data) : std::nullopt;
    if (!job)
        return entry;
    entry.label = job->label.value_or(baseName);
    entry.enabled = !job->disabled;
    entry.program = job->program;
    return entry;
}

bool isApples(const QString& path, const ScannedEntry& entry) {
    return entry.label.startsWith(QStringLiteral("com.apple.")) || path.startsWith(QStringLiteral("/System/")) ||
           entry.program.startsWith(QStringLiteral("/System/"));
}

bool isLoneSurrogate(const QString& text, qsizetype at) {
    const QChar unit = text[at];
    if (unit.isHighSurrogate())
        return at + 1 == text.size() || !text[at + 1].isLowSurrogate();
    return unit.isLowSurrogate() && (at == 0 || !text[at - 1].isHighSurrogate());
}

// QString::toLower() turns a lone surrogate into U+FFFD, and a byte of a name that is not UTF-8 is held as one,
// so such names would fold into each other (and into a name holding U+FFFD itself); those units stay as they are.
QString caseFolded(const QString& path) {
    QString key;
    key.reserve(path.size());
    qsizetype run = 0;
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (!isLoneSurrogate(path, at))
            continue;
        key += path.sliced(run, at - run).toLower();
        key += path[at];
        run = at + 1;
    }
    key += path.sliced(run).toLower();
    return key;
}

void sortForDisplay(QList<StartupItem>& items) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&collator](const StartupItem& a, const StartupItem& b) {
        if (a.enabled != b.enabled)
            return a.enabled;
        return collator.compare(a.name, b.name) < 0;
    });
}

} // namespace

namespace StartupScanner {

QList<LaunchdFolder> folders(const SystemLayout& layout) {
    return {
        {layout.userPath(layout.userLaunchAgentsRelative), QStringLiteral("User LaunchAgent")},
        {layout.systemLaunchAgents, QStringLiteral("System LaunchAgent")},
        {layout.systemLaunchDaemons, QStringLiteral("System LaunchDaemon")},
    };
}

QList<StartupItem> scan(const SystemLayout& layout) {
    QList<StartupItem> items;
    QSet<QString> seenPaths;
    for (const LaunchdFolder& folder : folders(layout)) {
        for (const QString& fileName : StartupFiles::visibleEntries(folder.path)) {
            // Case-sensitive on purpose: launchd only loads lower-case ".plist" files.
            if (!fileName.endsWith(plistSuffix) || fileName.size() == plistSuffix.size())
                continue;
            const QString path = folder.path + QLatin1Char('/') + fileName;
            const QString pathKey = caseFolded(path);
            if (seenPaths.contains(pathKey))
                continue;
            seenPaths.insert(pathKey);

            const QString baseName = fileName.chopped(plistSuffix.size());
            const ScannedEntry entry = readEntry(folder.path, fileName, baseName);
            if (isApples(path, entry))
                continue;
            StartupItem item;
            item.name = displayName(entry.label, entry.program, baseName);
            item.source = folder.source;
            item.path = path;
            item.label = entry.label;
            if (!entry.program.isEmpty())
                item.executablePath = entry.program;
            item.enabled = entry.enabled;
            items.append(item);
        }
    }
    sortForDisplay(items);
    return items;
}

} // namespace StartupScanner
