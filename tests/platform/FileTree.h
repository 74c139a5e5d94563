#pragma once

#include "platform/TreeRemover.h"

#include <QTemporaryDir>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A temporary folder tree made with raw byte names (line feeds, invalid UTF-8) and descriptor-relative calls, so
// it can hold chains deeper than a path can name.
class FileTree {
public:
    FileTree() = default;
    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    std::string root() const { return m_dir.path().toStdString(); }
    std::string at(const std::string& relative) const { return root() + "/" + relative; }

    void folder(const std::string& relative) const { ::mkdir(at(relative).c_str(), 0755); }
    // A file with this logical size and no allocated blocks.
    void sparse(const std::string& relative, off_t size) const;
    void written(const std::string& relative, const std::string& content) const;
    void symlink(const std::string& target, const std::string& relative) const {
        [[maybe_unused]] const int made = ::symlink(target.c_str(), at(relative).c_str());
    }
    void hardlink(const std::string& existing, const std::string& relative) const {
        [[maybe_unused]] const int made = ::link(at(existing).c_str(), at(relative).c_str());
    }
    // `depth` nested folders named `name` below `relative`, each holding one empty file named "file".
    void chain(const std::string& relative, const std::string& name, int depth);

private:
    QTemporaryDir m_dir;
};

// Removed with the program's own remover, which handles what the temporary folder's removal cannot: chains
// deeper than a path can name and names that are not valid UTF-8.
inline FileTree::~FileTree() {
    TreeRemover().removeFolder(root());
}

inline void FileTree::sparse(const std::string& relative, off_t size) const {
    const int fd = ::open(at(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const int resized = ::ftruncate(fd, size);
        ::close(fd);
    }
}

inline void FileTree::written(const std::string& relative, const std::string& content) const {
    const int fd = ::open(at(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t count = ::write(fd, content.data(), content.size());
        ::close(fd);
    }
}

inline void FileTree::chain(const std::string& relative, const std::string& name, int depth) {
    folder(relative);
    int fd = ::open(at(relative).c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        const int file = ::openat(fd, "file", O_WRONLY | O_CREAT, 0644);
        if (file >= 0)
            ::close(file);
    }
    if (fd >= 0)
        ::close(fd);
}
