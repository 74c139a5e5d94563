#pragma once

#include <QTemporaryDir>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A temporary folder tree made with raw byte names, so names can hold line feeds and invalid UTF-8.
class StorageTree {
public:
    std::string root() const { return m_dir.path().toStdString(); }
    QString rootPath() const { return m_dir.path(); }
    std::string at(const std::string& relative) const { return root() + "/" + relative; }

    void folder(const std::string& relative) const { ::mkdir(at(relative).c_str(), 0755); }

    // A file with this logical size and no allocated blocks, so its scan size is exactly `size`.
    void sparse(const std::string& relative, off_t size) const {
        const int fd = ::open(at(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const int resized = ::ftruncate(fd, size);
            ::close(fd);
        }
    }
    void written(const std::string& relative, const std::string& content) const {
        const int fd = ::open(at(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t count = ::write(fd, content.data(), content.size());
            ::close(fd);
        }
    }
    void symlink(const std::string& target, const std::string& relative) const {
        [[maybe_unused]] const int made = ::symlink(target.c_str(), at(relative).c_str());
    }
    void hardlink(const std::string& existing, const std::string& relative) const {
        [[maybe_unused]] const int made = ::link(at(existing).c_str(), at(relative).c_str());
    }

private:
    QTemporaryDir m_dir;
};
