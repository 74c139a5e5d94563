#pragma once

#include "disk/StorageRecords.h"

#include <functional>

// Walks one folder tree and returns its largest regular files and, on request, the groups of files sharing one
// logical size. Runs on the calling thread, writes nothing, and always returns a result. The walk stays on the
// root's device (like `du -x`), never follows a symbolic link, and counts folders it cannot open as
// inaccessible before going on with their siblings.
class StorageScanEngine {
public:
    // Called once per 100 counted files with the fraction and the path of the file just counted.
    using Progress = std::function<void(double fraction, const QString& path)>;
    // Opens a folder for reading relative to an open folder, like openat(2): a descriptor, or -1 with errno set.
    using DirectoryOpener = std::function<int(int parentFd, const char* relativePath)>;

    StorageScanEngine();
    explicit StorageScanEngine(DirectoryOpener opener);

    StorageScanResult scan(const QString& rootPath, int topFileCount, bool findDuplicates,
                           const Progress& progress = {}) const;

    static double progressFraction(qint64 countedFiles);
    static int openDirectory(int parentFd, const char* relativePath);
    static StorageDuplicateGroup makeDuplicateGroup(quint64 sizeBytes, QStringList files);

private:
    DirectoryOpener m_opener;
};
