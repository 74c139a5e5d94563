#include "platform/FreedesktopTrash.h"

#include "platform/StoragePaths.h"
#include "platform/TrashSlots.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The desktop's file manager (GNOME Files); its answer comes once the move is done.
const QString fileManagerService = QStringLiteral("org.gnome.Nautilus");
const QString fileManagerPath = QStringLiteral("/org/gnome/Nautilus/FileOperations2");
const QString fileManagerInterface = QStringLiteral("org.gnome.Nautilus.FileOperations2");

TrashOutcome failure(const QString& error, bool permissionDenied = false) {
    TrashOutcome outcome;
    outcome.error = error;
    outcome.permissionDenied = permissionDenied;
    return outcome;
}

TrashOutcome success(const QString& trashedPath) {
    TrashOutcome outcome;
    outcome.moved = true;
    outcome.trashedPath = trashedPath;
    return outcome;
}

bool isPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

// QFile::moveToTrash renames a link itself, but both its existence check and its choice of trash folder follow the
// link. A broken link is refused as missing, and a link to another volume would get a trash folder created on the
// target's volume before the rename fails: say so up front instead.
QString linkRefusal(const QString& path) {
    struct stat target {};
    if (::stat(StoragePaths::toNative(path).constData(), &target) != 0)
        return QStringLiteral("%1 is a broken symbolic link").arg(path);
    struct stat folder {};
    const QString parent = QFileInfo(path).absolutePath();
    if (::stat(StoragePaths::toNative(parent).constData(), &folder) != 0)
        return qt_error_string(errno);
    if (folder.st_dev != target.st_dev)
        return QStringLiteral("%1 is a symbolic link to another volume").arg(path);
    return {};
}

// Whether this user lacks the rights to take the item out of its folder: write and search on the folder, the
// sticky rule, and write on a folder item (its ".." entry changes).
bool userMayNotRemove(const QString& path, const struct stat& item) {
    const QByteArray parent = StoragePaths::toNative(QFileInfo(path).absolutePath());
    if (::access(parent.constData(), W_OK | X_OK) != 0)
        return isPermissionError(errno);
    struct stat folder {};
    if (::stat(parent.constData(), &folder) != 0)
        return false;
    const uid_t self = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && self != 0 && item.st_uid != self && folder.st_uid != self)
        return true;
    if (S_ISDIR(item.st_mode) && ::access(StoragePaths::toNative(path).constData(), W_OK) != 0)
        return isPermissionError(errno);
    return false;
}

bool sameVolume(const struct stat& item, const QString& folder) {
    struct stat target {};
    return ::stat(StoragePaths::toNative(folder).constData(), &target) == 0 && target.st_dev == item.st_dev;
}

// Renames without ever replacing; where the file system cannot promise that, the slot's free name stands in.
int renameWithoutReplacing(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, StoragePaths::toNative(from).constData(), AT_FDCWD,
                    StoragePaths::toNative(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat entry {};
    if (::lstat(StoragePaths::toNative(to).constData(), &entry) == 0)
        return EEXIST;
    return ::rename(StoragePaths::toNative(from).constData(), StoragePaths::toNative(to).constData()) == 0 ? 0 : errno;
}

} // namespace

FreedesktopTrash::FreedesktopTrash(QDBusConnection bus) : m_bus(std::move(bus)) {}

QString FreedesktopTrash::homeTrashFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

TrashOutcome FreedesktopTrash::moveToTrash(const QString& path) {
    if (path.isEmpty())
        return failure(QStringLiteral("no path"));
    struct stat entry {};
    if (::lstat(StoragePaths::toNative(path).constData(), &entry) != 0) {
        const int error = errno;
        return failure(qt_error_string(error), isPermissionError(error));
    }
    const QString home = homeTrashFolder();
    const QString homeRefusal = TrashSlots::prepareFolders(home);
    if (!homeRefusal.isEmpty() && sameVolume(entry, QFileInfo(home).absolutePath()))
        return failure(homeRefusal);
    if (homeRefusal.isEmpty() && sameVolume(entry, home)) {
        const TrashSlot slot = reserveSlot(path);
        if (!slot.isValid())
            return failure(slot.error);
        if (const int error = renameWithoutReplacing(path, slot.destination)) {
            releaseSlot(slot);
            return failure(qt_error_string(error), isPermissionError(error) || userMayNotRemove(path, entry));
        }
        return success(slot.destination);
    }
    // Our own rename above takes a link as it is; only the fallback below follows it.
    if (S_ISLNK(entry.st_mode)) {
        const QString refusal = linkRefusal(path);
        if (!refusal.isEmpty())
            return failure(refusal);
    }
    // Qt would turn a name that is not UTF-8 into a look-alike and could move that one instead.
    if (QFile::encodeName(path) != StoragePaths::toNative(path))
        return failure(QStringLiteral("%1: name not valid UTF-8, outside the home trash volume").arg(path));
    QFile file(path);
    if (!file.moveToTrash())
        return failure(file.errorString(), userMayNotRemove(path, entry));
    return success(file.fileName());
}

TrashSlot FreedesktopTrash::reserveSlot(const QString& path) {
    return TrashSlots::reserve(homeTrashFolder(), QFileInfo(path).absoluteFilePath(), QDateTime::currentDateTime());
}

void FreedesktopTrash::releaseSlot(const TrashSlot& slot) {
    TrashSlots::release(slot);
}

TrashOutcome FreedesktopTrash::recycle(const QString& path, std::chrono::milliseconds wait) {
    const QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return failure(QStringLiteral("no session bus to reach a file manager"));
    const QDBusConnectionInterface* registry = bus.interface();
    if (!registry || !registry->isServiceRegistered(fileManagerService))
        return failure(QStringLiteral("no file manager answers on the session bus"));

    auto message = QDBusMessage::createMethodCall(fileManagerService, fileManagerPath, fileManagerInterface,
                                                  QStringLiteral("TrashURIs"));
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    message << QStringList{uri} << QVariantMap{};
    // Block waits on the bus's own thread, which receives the answer: no event loop runs here meanwhile.
    const QDBusMessage reply = bus.call(message, QDBus::Block, int(wait.count()));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        TrashOutcome outcome = failure(reply.errorMessage());
        const QString name = reply.errorName();
        outcome.timedOut = name == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
                           name == QStringLiteral("org.freedesktop.DBus.Error.Timeout");
        return outcome;
    }
    // The file manager answers once it is done, also when it gave up on the item (it tells the user itself).
    struct stat entry {};
    if (::lstat(StoragePaths::toNative(path).constData(), &entry) == 0)
        return failure(QStringLiteral("the file manager left %1 in place").arg(path), userMayNotRemove(path, entry));
    return success(QString());
}
