#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>

#include <sys/types.h>

// The files that running processes hold open, read from each process's descriptor folder under the process
// table (/proc). Processes whose descriptors this user may not read are not seen.
class HeldFiles {
public:
    // Empty when the process table itself cannot be read: then nobody can tell which files are in use.
    static std::optional<HeldFiles> read(const std::string& processTable = "/proc");

    bool contains(dev_t device, ino_t inode) const { return m_files.count({device, inode}) != 0; }

private:
    std::set<std::pair<dev_t, ino_t>> m_files;
};
