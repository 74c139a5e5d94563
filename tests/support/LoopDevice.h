#pragma once

#include <string>

// A loop device attached to a file, as a disk image is: the kernel holds the file with no process holding it. The
// device detaches itself once nothing has it open or mounted. Attaching takes root; error() says what stood in the
// way.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& backingFile);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    int error() const { return m_error; } // 0 once attached
    // Whether this machine, or this user, cannot attach loop devices at all.
    bool unavailable() const;
    const std::string& path() const { return m_path; } // /dev/loop<n>

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
};

// A btrfs file system on a loop device, mounted on a folder, with one subvolume: on it, a status call shows another
// device for a file than the one the file system names its files by. Making one takes root and mkfs.btrfs;
// unavailable() says why there is none.
class BtrfsSubvolume {
public:
    // `image`: a file to create for the file system; `mountPoint`: an existing empty folder.
    BtrfsSubvolume(const std::string& image, const std::string& mountPoint);
    ~BtrfsSubvolume();
    BtrfsSubvolume(const BtrfsSubvolume&) = delete;
    BtrfsSubvolume& operator=(const BtrfsSubvolume&) = delete;

    const std::string& unavailable() const { return m_unavailable; } // empty once mounted
    const std::string& path() const { return m_subvolume; }          // the subvolume's folder

private:
    std::string m_unavailable;
    std::string m_mountPoint;
    std::string m_subvolume;
    bool m_mounted = false;
};
