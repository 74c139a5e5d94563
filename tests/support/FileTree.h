#pragma once

#include "platform/FileSystemCalls.h"

#include <QString>
#include <QtGlobal>

#include <string>

#include <sys/types.h>

// A folder tree a test builds, made with raw byte names (line feeds, invalid UTF-8) and descriptor-relative calls,
// so it can hold chains deeper than a path can name. It is removed with the program's own remover, which handles
// what a temporary folder's removal cannot: such chains, names that are not valid UTF-8 and read-only folders.
class FileTree {
public:
    // A fresh temporary folder.
    FileTree();
    // <home>/<name> in the test's own home folder, the only place a cleaning zone may be in a test.
    static FileTree inHome(const std::string& name = "zones") { return FileTree(name); }
    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    const std::string& root() const { return m_root; }
    std::string at(const std::string& relative) const { return m_root + "/" + relative; }
    // The paths as the program names them: bytes that are not UTF-8 stay apart.
    QString rootPath() const;
    QString path(const std::string& relative) const;

    void folder(const std::string& relative, mode_t mode = 0755) const;
    // A file of `bytes` bytes, written so that it has blocks on disk.
    void file(const std::string& relative, size_t bytes) const;
    void written(const std::string& relative, const std::string& content) const;
    // A file with this logical size and no allocated blocks.
    void sparse(const std::string& relative, off_t size) const;
    void symlink(const std::string& target, const std::string& relative) const;
    void hardlink(const std::string& existing, const std::string& relative) const;
    void fifo(const std::string& relative) const;
    // `depth` nested folders named `name` below `relative`, each holding one empty file named "file".
    void chain(const std::string& relative, const std::string& name, int depth) const;

    // The allocated bytes of the entry itself (a link is not followed); 0 when there is none.
    static quint64 allocated(const std::string& path);
    static bool exists(const std::string& path);
    // The program's own status of the entry (a link is not followed); all zero when there is none.
    static EntryStatus statusOf(const std::string& path);

private:
    explicit FileTree(const std::string& nameInHome);

    std::string m_root;
};
