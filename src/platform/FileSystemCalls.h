#pragma once

#include <QtGlobal>

#include <cstddef>

#include <sys/types.h>

// What one status call tells about an entry. The mount id tells a bind mount of the same file system apart from
// the folder it sits in, which the device number alone cannot; it is 0 where the kernel does not report it.
struct EntryStatus {
    mode_t mode = 0;
    dev_t device = 0;
    quint64 mountId = 0;
    ino_t inode = 0;
    quint64 size = 0;   // logical size in bytes
    quint64 blocks = 0; // allocated size in 512-byte units
    quint64 links = 0;
    uid_t owner = 0;
};

// The system calls of the walker and the remover, all relative to an open folder. Every call answers like the
// system call it wraps (-1 with errno set on failure), so a test can derive from this class and make one call
// fail, or report another device, for one name.
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;

    // openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC), with O_NOFOLLOW unless followLink is true.
    virtual int openDirectory(int parentFd, const char* name, bool followLink);
    // statx of name relative to dirFd, never following a link nor triggering an automount; an empty name
    // describes dirFd itself.
    virtual int status(int dirFd, const char* name, EntryStatus& out);
    // getdents64: bytes of dirent64 records written to buffer, 0 at the end of the folder.
    virtual long readEntries(int dirFd, char* buffer, size_t size);
    // unlinkat(dirFd, name, folder ? AT_REMOVEDIR : 0): a link is removed as a link.
    virtual int removeEntry(int dirFd, const char* name, bool folder);
    virtual int close(int fd);

    // The calls as the system answers them.
    static FileSystemCalls& system();
};
