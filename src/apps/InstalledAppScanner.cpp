#include "apps/InstalledAppScanner.h"

#include "platform/StoragePaths.h"
#include "platform/TreeWalker.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Directory packages that the inventory lists or steps over without entering, as the file browser of the
// platform the program was designed for treats them.
bool isPackageName(const QString& name) {
    static const QSet<QString> packageExtensions = {
        QStringLiteral("app"),    QStringLiteral("bundle"), QStringLiteral("framework"),
        QStringLiteral("plugin"), QStringLiteral("appex"),  QStringLiteral("xpc"),
        QStringLiteral("kext"),   QStringLiteral("pkg"),    QStringLiteral("mpkg"),
    };
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = name.mid(dot + 1);
    return dot > 0 && std::any_of(packageExtensions.cbegin(), packageExtensions.cend(), [&](const QString& known) {
               return extension.compare(known, Qt::CaseInsensitive) == 0;
           });
}

bool hasAppExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && name.mid(dot + 1).compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
}

bool isHidden(const char* name) {
    return name[0] == '.'; // also drops "." and ".."
}

int openFolder(int parentFd, const char* name, bool followLink) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    return openat(parentFd, name, flags);
}

// Calls visit(parentFd, name, stat, path) for each visible entry below the open folder, depth first, and enters
// the folders for which enter() says yes. Symbolic links are reported as links and never entered. Takes
// ownership of folderFd.
template <typename Visit, typename Enter>
void walkFolder(int folderFd, const QByteArray& folderPath, Visit& visit, Enter& enter) {
    DIR* folder = fdopendir(folderFd);
    if (folder == nullptr) {
        close(folderFd);
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        if (isHidden(entry->d_name))
            continue;
        struct stat info {};
        if (fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QByteArray path = folderPath + '/' + entry->d_name;
        visit(info, path);
        if (S_ISDIR(info.st_mode) && enter(path)) {
            const int childFd = openFolder(dirfd(folder), entry->d_name, false);
            if (childFd >= 0)
                walkFolder(childFd, path, visit, enter);
        }
    }
    closedir(folder);
}

// Adds up the logical sizes of the visible regular files; hidden folders are not entered.
class FolderSizer : public WalkVisitor {
public:
    void begin(int workers) override { m_totals.assign(size_t(workers), {}); }
    void visit(int worker, const WalkFolder&, std::span<WalkEntry> entries) override {
        quint64& total = m_totals[size_t(worker)].bytes;
        for (WalkEntry& entry : entries) {
            if (isHidden(entry.name.data()))
                entry.enter = false;
            else if (entry.hasStatus && S_ISREG(entry.status.mode))
                total += entry.status.size;
        }
    }
    quint64 total() const {
        quint64 sum = 0;
        for (const Total& total : m_totals)
            sum += total.bytes;
        return sum;
    }

private:
    struct alignas(64) Total {
        quint64 bytes = 0;
    };
    std::vector<Total> m_totals;
};

QString nameOf(const QByteArray& path) {
    return StoragePaths::fromNative(path.mid(path.lastIndexOf('/') + 1));
}

QList<QString> appPathsUnder(const QString& root) {
    QList<QString> found;
    const QByteArray rootPath = StoragePaths::toNative(root);
    const int rootFd = openFolder(AT_FDCWD, rootPath.constData(), true);
    if (rootFd < 0)
        return found;
    auto visit = [&found](const struct stat&, const QByteArray& path) {
        if (hasAppExtension(nameOf(path)))
            found.append(StoragePaths::fromNative(path));
    };
    auto enter = [](const QByteArray& path) { return !isPackageName(nameOf(path)); };
    walkFolder(rootFd, rootPath, visit, enter);
    return found;
}

QString parentFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

InstalledApp makeRecord(const QString& path) {
    InstalledApp app;
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    app.name = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    app.sizeGB = InstalledAppScanner::bundleSizeGB(path);
    app.locationHint = parentFolder(path);
    app.canRemove = !path.startsWith(QLatin1String("/System/"));
    app.path = path;
    return app;
}

} // namespace

namespace InstalledAppScanner {

QList<InstalledApp> scan(const SystemLayout& layout) {
    const QStringList roots = {layout.systemApplications, layout.userPath(layout.userApplicationsRelative)};
    QSet<QString> seen;
    QList<InstalledApp> result;
    for (const QString& root : roots) {
        for (const QString& path : appPathsUnder(root)) {
            // Byte for byte: "Dup.app" and "dup.app" are two applications here.
            if (seen.contains(path))
                continue;
            seen.insert(path);
            result.append(makeRecord(path));
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&collator](const InstalledApp& a, const InstalledApp& b) {
        if (a.sizeGB != b.sizeGB)
            return a.sizeGB > b.sizeGB;
        return collator.compare(a.name, b.name) < 0;
    });
    return result;
}

double bundleSizeGB(const QString& bundlePath) {
    return double(folderSizeBytes(bundlePath)) / 1073741824.0;
}

quint64 folderSizeBytes(const QString& folderPath) {
    FolderSizer sizer;
    TreeWalker().walk(StoragePaths::toNative(folderPath).toStdString(), sizer);
    return sizer.total();
}

} // namespace InstalledAppScanner
