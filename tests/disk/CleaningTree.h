#pragma once

#include "platform/TreeRemover.h"

#include <QString>
#include <QtGlobal>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder tree inside this test's own home folder (the only place a cleaning zone may be in a test), made with
// raw byte names so it can hold line feeds and invalid UTF-8.
class CleaningTree {
public:
    explicit CleaningTree(const std::string& name = "zones")
        : m_root(qEnvironmentVariable("HOME").toStdString() + "/" + name) {
        ::mkdir(m_root.c_str(), 0755);
    }
    ~CleaningTree() { TreeRemover().removeFolder(m_root); }
    CleaningTree(const CleaningTree&) = delete;
    CleaningTree& operator=(const CleaningTree&) = delete;

    const std::string& root() const { return m_root; }
    std::string at(const std::string& relative) const { return m_root + "/" + relative; }
    QString path(const std::string& relative) const { return QString::fromStdString(at(relative)); }

    void folder(const std::string& relative, mode_t mode = 0755) const {
        ::mkdir(at(relative).c_str(), 0755);
        ::chmod(at(relative).c_str(), mode);
    }
    // A file of `bytes` bytes, written so that it has blocks on disk.
    void file(const std::string& relative, size_t bytes) const {
        const int fd = ::open(at(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return;
        const std::string content(bytes, 'x');
        [[maybe_unused]] const ssize_t written = ::write(fd, content.data(), content.size());
        ::close(fd);
    }
    void symlink(const std::string& target, const std::string& relative) const {
        [[maybe_unused]] const int made = ::symlink(target.c_str(), at(relative).c_str());
    }
    void hardlink(const std::string& existing, const std::string& relative) const {
        [[maybe_unused]] const int made = ::link(at(existing).c_str(), at(relative).c_str());
    }
    void fifo(const std::string& relative) const { ::mkfifo(at(relative).c_str(), 0644); }

    static quint64 allocated(const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? quint64(info.st_blocks) * 512 : 0;
    }
    static bool exists(const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }

private:
    std::string m_root;
};
