/*
 * Builds entries on disk below one root folder, which a constructor creates and the destructor
 * removes with everything in it. The root is kept as native bytes, and paths become QString only
 * when handed out. A builder creates its last path component and no parents, so outer folders must
 * be made first. Failed system calls are not reported; exists or statusOf shows whether an entry
 * is there.
 */
#include "support/FileTree.h"

#include "platform/StoragePaths.h"
#include "platform/TreeRemover.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string home() {
    return qEnvironmentVariable("HOME").toStdString();
}

} // namespace

FileTree::FileTree() {
    QTemporaryDir made;
    made.setAutoRemove(false); // the destructor removes it
    m_root = made.path().toStdString();
}

// A folder of that name already there is used as it is, since the failed mkdir is ignored.
FileTree::FileTree(const std::string& nameInHome) : m_root(home() + "/" + nameInHome) {
    ::mkdir(m_root.c_str(), 0755);
}

FileTree::~FileTree() {
    TreeRemover().removeFolder(m_root);
}

QString FileTree::rootPath() const {
    return StoragePaths::fromNative(QByteArray::fromStdString(m_root));
}

QString FileTree::path(const std::string& relative) const {
    return StoragePaths::fromNative(QByteArray::fromStdString(at(relative)));
}

// The umask trims the mode given to mkdir, so chmod sets the exact one; it also changes a folder
// that already exists.
void FileTree::folder(const std::string& relative, mode_t mode) const {
    ::mkdir(at(relative).c_str(), 0755);
    ::chmod(at(relative).c_str(), mode);
}

void FileTree::file(const std::string& relative, size_t bytes) const {
    written(relative, std::string(bytes, 'x'));
}

void FileTree::written(const std::string& relative, const std::string& content) const {
    const int fd = ::open(at(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t count = ::write(fd, content.data(), content.size());
        ::close(fd);
    }
}

void FileTree::sparse(const std::string& relative, off_t size) const {
    const int fd = ::open(at(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const int resized = ::ftruncate(fd, size);
        ::close(fd);
    }
}

// The target is stored as given, not placed below the root, so it may be relative or lead nowhere.
void FileTree::symlink(const std::string& target, const std::string& relative) const {
    [[maybe_unused]] const int made = ::symlink(target.c_str(), at(relative).c_str());
}

void FileTree::hardlink(const std::string& existing, const std::string& relative) const {
    [[maybe_unused]] const int made = ::link(at(existing).c_str(), at(relative).c_str());
}

void FileTree::fifo(const std::string& relative) const {
    ::mkfifo(at(relative).c_str(), 0644);
}

void FileTree::chain(const std::string& relative, const std::string& name, int depth) const {
    folder(relative);
    int fd = ::open(at(relative).c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        ::mkdirat(fd, name.c_str(), 0755);
        // Each level is opened from its parent's descriptor, so no path grows with the depth and
        // few descriptors are open at once.
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        // When the level could not be opened, fd is -1: this call fails too and the loop ends.
        const int file = ::openat(fd, "file", O_WRONLY | O_CREAT, 0644);
        if (file >= 0)
            ::close(file);
    }
    if (fd >= 0)
        ::close(fd);
}

quint64 FileTree::allocated(const std::string& path) {
    struct stat info {};
    // st_blocks counts units of 512 bytes, whatever block size the file system uses.
    return ::lstat(path.c_str(), &info) == 0 ? quint64(info.st_blocks) * 512 : 0;
}

bool FileTree::exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

EntryStatus FileTree::statusOf(const std::string& path) {
    EntryStatus status;
    FileSystemCalls::system().status(AT_FDCWD, path.c_str(), status);
    return status;
}
