#include "platform/FreedesktopTrash.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

TrashOutcome failure(const QString& error) {
    TrashOutcome outcome;
    outcome.error = error;
    return outcome;
}

// QFile::moveToTrash renames a link itself, but it picks the trash folder from the volume of the link's target.
// A link whose target is missing or lies on another volume than the link can therefore not be moved: refuse it
// up front instead of letting Qt create a trash folder on the target's volume before the rename fails.
QString linkRefusal(const QString& path) {
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return QStringLiteral("%1 is a broken symbolic link").arg(path);
    struct stat folder {};
    const QString parent = QFileInfo(path).absolutePath();
    if (::stat(QFile::encodeName(parent).constData(), &folder) != 0)
        return qt_error_string(errno);
    if (folder.st_dev != target.st_dev)
        return QStringLiteral("%1 is a symbolic link to another volume").arg(path);
    return {};
}

} // namespace

TrashOutcome FreedesktopTrash::moveToTrash(const QString& path) {
    if (path.isEmpty())
        return failure(QStringLiteral("no path"));
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return failure(qt_error_string(errno));
    if (S_ISLNK(entry.st_mode)) {
        const QString refusal = linkRefusal(path);
        if (!refusal.isEmpty())
            return failure(refusal);
    }
    QFile file(path);
    if (!file.moveToTrash())
        return failure(file.errorString());
    TrashOutcome outcome;
    outcome.moved = true;
    outcome.trashedPath = file.fileName();
    return outcome;
}
