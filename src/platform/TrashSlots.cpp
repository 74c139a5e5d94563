/*
 * Holds names in a trash folder for items that something else will move there. reserve() prepares
 * the folders, then tries numbered names until one is free in both files/ and info/; the info
 * entry, created exclusively, is what claims the name. release() removes that entry unless the
 * item has arrived. Failures travel as text, and an empty string means success.
 */
#include "platform/TrashSlots.h"

#include "platform/StoragePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maximumCandidates = 10000;

bool entryExists(const QString& path) {
    struct stat entry {};
    // Any failure but ENOENT counts as taken, so a name that cannot be checked is not handed out.
    // lstat() makes a dangling link count as an entry too.
    return ::lstat(StoragePaths::toNative(path).constData(), &entry) == 0 || errno != ENOENT;
}

QString refusal(const QString& folder, const QString& why) {
    return folder + QStringLiteral(": ") + why;
}

// One folder of the trash: created when missing, then checked without following a link.
QString prepareFolder(const QString& folder) {
    const QByteArray name = StoragePaths::toNative(folder);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno != ENOENT)
            return refusal(folder, qt_error_string(errno));
        // EEXIST is accepted because another process may create the folder after the first
        // lstat(); the second one fetches what is really there for the checks below.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return refusal(folder, qt_error_string(errno));
        if (::lstat(name.constData(), &entry) != 0)
            return refusal(folder, qt_error_string(errno));
    }
    if (S_ISLNK(entry.st_mode))
        return refusal(folder, QStringLiteral("is a symbolic link"));
    if (!S_ISDIR(entry.st_mode))
        return refusal(folder, QStringLiteral("is not a folder"));
    if (entry.st_uid != ::geteuid())
        return refusal(folder, QStringLiteral("belongs to another user"));
    return {};
}

QByteArray infoText(const QString& itemPath, const QDateTime& deletionDate) {
    // Percent-encoding works on the native bytes and spares only slashes and unreserved
    // characters: "/a b" becomes "/a%20b", and a line feed in a name becomes %0A instead of
    // starting a new line in the entry.
    return QByteArrayLiteral("[Trash Info]\nPath=") + StoragePaths::toNative(itemPath).toPercentEncoding("/") +
           QByteArrayLiteral("\nDeletionDate=") +
           deletionDate.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

// Creates the info entry only when no entry of that name exists; false with errno EEXIST when one does.
bool writeInfoExclusively(const QString& path, const QByteArray& text) {
    const int fd =
        ::open(StoragePaths::toNative(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t step = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            // The error is saved first because close() and unlink() may change errno, which
            // reserve() reads to choose between the next name and giving up.
            const int error = step < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(StoragePaths::toNative(path).constData());
            errno = error;
            return false;
        }
        written += step;
    }
    return ::close(fd) == 0;
}

} // namespace

namespace TrashSlots {

QString numberedName(const QString& name, int n) {
    if (n <= 1)
        return name;
    // The search starts at index 1 so that a leading dot does not count as the start of a suffix:
    // with n = 2, "a.tar.gz" gives "a.2.tar.gz" and ".bashrc" gives ".bashrc.2".
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
    if (dot < 0)
        return name + QLatin1Char('.') + QString::number(n);
    return name.left(dot) + QLatin1Char('.') + QString::number(n) + name.mid(dot);
}

QString prepareFolders(const QString& trashFolder) {
    // mkpath() makes only the parents; the trash folder itself goes through prepareFolder() to get
    // its mode and checks, and comes before its subfolders because mkdir() creates a single level.
    if (!QDir().mkpath(QFileInfo(trashFolder).absolutePath()))
        return refusal(trashFolder, QStringLiteral("its parent folder cannot be created"));
    for (const QString& folder :
         {trashFolder, trashFolder + QStringLiteral("/files"), trashFolder + QStringLiteral("/info")}) {
        const QString why = prepareFolder(folder);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

TrashSlot reserve(const QString& trashFolder, const QString& itemPath, const QDateTime& deletionDate) {
    TrashSlot slot;
    // Cleaning drops a trailing slash, so "/a/b/" still yields "b"; the root yields an empty name
    // and is refused.
    const QString name = QFileInfo(QDir::cleanPath(itemPath)).fileName();
    if (name.isEmpty() || name == QStringLiteral("..")) {
        slot.error = QStringLiteral("%1 names no item").arg(itemPath);
        return slot;
    }
    slot.error = prepareFolders(trashFolder);
    if (!slot.error.isEmpty())
        return slot;
    const QByteArray text = infoText(QDir::cleanPath(itemPath), deletionDate);
    for (int n = 1; n <= maximumCandidates; ++n) {
        const QString candidate = numberedName(name, n);
        const QString destination = trashFolder + QStringLiteral("/files/") + candidate;
        const QString infoPath = trashFolder + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo");
        if (entryExists(destination))
            continue;
        if (!writeInfoExclusively(infoPath, text)) {
            // Another holder has this name, so the next number is tried; any other error would
            // likely repeat for each candidate and ends the search.
            if (errno == EEXIST)
                continue;
            slot.error = refusal(infoPath, qt_error_string(errno));
            return slot;
        }
        // An entry that appeared in files/ meanwhile keeps its name; the next candidate is tried.
        if (entryExists(destination)) {
            ::unlink(StoragePaths::toNative(infoPath).constData());
            // The info entry just removed was created by this call, so no other holder loses its
            // claim.
            continue;
        }
        slot.destination = destination;
        slot.infoPath = infoPath;
        slot.error.clear();
        return slot;
    }
    slot.error = QStringLiteral("no free name for %1 in the trash").arg(name);
    return slot;
}

void release(const TrashSlot& slot) {
    // Once something lies at the destination, its info entry must stay, since it records the
    // original path needed to restore the item.
    if (!slot.isValid() || entryExists(slot.destination))
        return;
    ::unlink(StoragePaths::toNative(slot.infoPath).constData());
}

} // namespace TrashSlots
