#include "apps/StartupFiles.h"

#include "platform/RegularFile.h"
#include "platform/StoragePaths.h"

#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

int writeAll(int fd, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? errno : EIO;
        written += count;
    }
    return 0;
}

} // namespace

namespace StartupFiles {

int openFolder(const QString& path) {
    // A launchd folder replaced by a symbolic link would send every read, edit and removal to the link's target.
    return ::open(StoragePaths::toNative(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QStringList visibleEntries(const QString& folder) {
    QList<QByteArray> entries;
    const int fd = openFolder(folder);
    DIR* directory = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!directory) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.')
            entries.append(QByteArray(entry->d_name));
    }
    ::closedir(directory);
    // readdir's order depends on the file system; a fixed one keeps duplicate handling and ties predictable.
    std::sort(entries.begin(), entries.end());
    // Names stay their exact bytes: a name that is not valid UTF-8 must neither lose its label nor be taken for
    // another entry whose name would decode to the same text.
    QStringList names;
    names.reserve(entries.size());
    for (const QByteArray& entry : entries)
        names.append(StoragePaths::fromNative(entry));
    return names;
}

FolderEntry::FolderEntry(const QString& folder, const QString& name) : m_name(StoragePaths::toNative(name)) {
    m_folder = openFolder(folder);
    if (m_folder < 0)
        m_folderError = errno;
}

FolderEntry::~FolderEntry() {
    if (m_folder >= 0)
        ::close(m_folder);
}

bool FolderEntry::isDirectory() const {
    struct stat info {};
    return m_folder >= 0 && ::fstatat(m_folder, m_name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
}

std::optional<QByteArray> FolderEntry::readRegularFile() const {
    return RegularFile::readAt(m_folder, m_name, maxPlistBytes);
}

int FolderEntry::replaceAtomically(const QByteArray& data) const {
    if (m_folder < 0)
        return m_folderError;
    struct stat original {};
    const mode_t mode = ::fstatat(m_folder, m_name.constData(), &original, AT_SYMLINK_NOFOLLOW) == 0
                            ? mode_t(original.st_mode & 0777)
                            : mode_t(0644);
    // A short hidden name without the plist extension: never listed by a scan, never too long for the folder.
    const QByteArray temporary =
        ".tidewright-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
    const int fd =
        ::openat(m_folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, data);
    if (error == 0 && ::fchmod(fd, mode) != 0) // keep the original's rights, whatever the umask
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::renameat(m_folder, temporary.constData(), m_folder, m_name.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(m_folder, temporary.constData(), 0);
    return error;
}

int FolderEntry::remove() const {
    if (m_folder < 0)
        return m_folderError;
    return ::unlinkat(m_folder, m_name.constData(), 0) == 0 ? 0 : errno;
}

} // namespace StartupFiles
