/*
 * Attaches a file to a loop device and, on top of that, builds a mounted btrfs file system with
 * one subvolume. Both classes do their work in the constructor and keep the failure instead of
 * throwing, so a caller must look at it before using the result. The subvolume's constructor goes
 * through formatting, attaching, mounting and creating in that order, and stops at the first step
 * that fails. The destructors undo what was reached.
 */
#include "support/LoopDevice.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/loop.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another test may take the free device found between the question and the attachment.
constexpr int attachAttempts = 20;

// mkfs.btrfs refuses a file system much smaller than this.
constexpr off_t btrfsImageSize = off_t(256) << 20;

} // namespace

LoopDevice::LoopDevice(const std::string& backingFile) {
    const int backing = ::open(backingFile.c_str(), O_RDWR | O_CLOEXEC);
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    // EBUSY doubles as the start value that lets the loop run; it also remains as the result when
    // every attempt loses its device to another user.
    m_error = backing < 0 || control < 0 ? errno : EBUSY;
    for (int attempt = 0; m_error == EBUSY && attempt < attachAttempts; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            m_error = errno;
            break;
        }
        m_path = "/dev/loop" + std::to_string(number);
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = errno;
            break;
        }
        loop_config config{};
        config.fd = unsigned(backing);
        // With autoclear the kernel detaches the device when its last user is gone, so closing
        // m_fd is all the destructor has to do.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        // Only EBUSY leads to another attempt with a newly asked number; success or another error
        // ends the loop.
        m_error = ::ioctl(m_fd, LOOP_CONFIGURE, &config) == 0 ? 0 : errno;
        if (m_error != 0) {
            ::close(m_fd);
            // Reset so that the destructor does not close a number that may by then belong to
            // another file.
            m_fd = -1;
        }
    }
    // An attached device holds its own reference to the backing file, so both descriptors can go.
    for (const int fd : {backing, control}) {
        if (fd >= 0)
            ::close(fd);
    }
}

LoopDevice::~LoopDevice() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LoopDevice::unavailable() const {
    // These errors stand for a machine that offers no loop device: missing rights, no device node,
    // an ioctl the kernel does not know, or none free. Others, and success, give false.
    return m_error == EPERM || m_error == EACCES || m_error == ENOENT || m_error == ENODEV || m_error == ENXIO ||
           m_error == ENOTTY || m_error == EINVAL || m_error == EBUSY;
}

BtrfsSubvolume::BtrfsSubvolume(const std::string& image, const std::string& mountPoint) : m_mountPoint(mountPoint) {
    const char* mkfs = nullptr;
    for (const char* candidate : {"/usr/sbin/mkfs.btrfs", "/sbin/mkfs.btrfs", "/usr/bin/mkfs.btrfs"}) {
        if (::access(candidate, X_OK) == 0) {
            mkfs = candidate;
            break;
        }
    }
    if (!mkfs) {
        m_unavailable = "no mkfs.btrfs";
        return;
    }
    const int imageFd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Growing the empty file leaves it sparse, so the 256 MiB take up disk space only where
    // something is written.
    if (imageFd < 0 || ::ftruncate(imageFd, btrfsImageSize) != 0) {
        m_unavailable = std::string("no image file: ") + std::strerror(errno);
        if (imageFd >= 0)
            ::close(imageFd);
        return;
    }
    ::close(imageFd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    const char* const argv[] = {mkfs, "-q", "-f", image.c_str(), nullptr};
    pid_t child = -1;
    int status = -1;
    // posix_spawn returns its error instead of setting errno, and does not search PATH, hence the
    // full path chosen above.
    const int spawned = ::posix_spawn(&child, mkfs, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        m_unavailable = "mkfs.btrfs failed";
        return;
    }
    // This local object closes its descriptor on leaving the constructor, so after a failed mount
    // the device detaches by itself.
    const LoopDevice device(image);
    if (device.error() != 0) {
        m_unavailable = std::string("no loop device: ") + std::strerror(device.error());
        return;
    }
    // Mounted, the file system keeps the device attached; it detaches once unmounted.
    if (::mount(device.path().c_str(), mountPoint.c_str(), "btrfs", 0, nullptr) != 0) {
        m_unavailable = std::string("no btrfs mount: ") + std::strerror(errno);
        return;
    }
    // Set before the subvolume is tried, so the destructor unmounts even if its creation fails.
    m_mounted = true;
    const int top = ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    btrfs_ioctl_vol_args arguments{};
    std::strcpy(arguments.name, "subvolume");
    // The ioctl creates the subvolume inside the folder that top refers to, here the root of the
    // mounted file system.
    if (top < 0 || ::ioctl(top, BTRFS_IOC_SUBVOL_CREATE, &arguments) != 0)
        m_unavailable = std::string("no subvolume: ") + std::strerror(errno);
    else
        m_subvolume = mountPoint + "/subvolume";
    if (top >= 0)
        ::close(top);
}

BtrfsSubvolume::~BtrfsSubvolume() {
    // A lazy unmount takes the mount point away even while files on it are open; the file system
    // is released once they are closed.
    if (m_mounted)
        ::umount2(m_mountPoint.c_str(), MNT_DETACH);
}
