#include "platform/FileSystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr unsigned statusMask =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_NLINK | STATX_UID | STATX_MNT_ID;

} // namespace

int FileSystemCalls::openDirectory(int parentFd, const char* name, bool followLink) {
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

int FileSystemCalls::status(int dirFd, const char* name, EntryStatus& out) {
    struct statx info {};
    int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
    if (name[0] == '\0')
        flags |= AT_EMPTY_PATH;
    if (::statx(dirFd, name, flags, statusMask, &info) != 0)
        return -1;
    out.mode = info.stx_mode;
    out.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    out.mountId = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    out.inode = info.stx_ino;
    out.size = info.stx_size;
    out.blocks = info.stx_blocks;
    out.links = info.stx_nlink;
    out.owner = info.stx_uid;
    return 0;
}

long FileSystemCalls::readEntries(int dirFd, char* buffer, size_t size) {
    return long(::getdents64(dirFd, buffer, size));
}

int FileSystemCalls::removeEntry(int dirFd, const char* name, bool folder) {
    return ::unlinkat(dirFd, name, folder ? AT_REMOVEDIR : 0);
}

int FileSystemCalls::close(int fd) {
    return ::close(fd);
}

FileSystemCalls& FileSystemCalls::system() {
    static FileSystemCalls calls;
    return calls;
}
