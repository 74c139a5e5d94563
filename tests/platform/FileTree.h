#pragma once

#include <QTemporaryDir>

#include <string>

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
    std::string m_chain; // the top of a chain too deep for the temporary folder's own removal
};
