#pragma once

#include "disk/StorageRecords.h"

#include <functional>
#include <stop_token>

class FileSystemCalls;
class ScanProgress;

// Walks one folder tree and returns its largest regular files and, on request, the groups of files sharing one
// logical size. Blocking and callable from any thread (the walk itself runs on several); it writes nothing and
// always returns a result. The walk stays on the root's mount (like `du -x`, bind mounts included), never follows
// a symbolic link below the root, and counts folders it cannot open as inaccessible before going on with their
// siblings. Files of equal size among the largest, and the files of a group, are in path order
// (StoragePaths::nativeLess), whatever order the threads met them in.
class StorageScanEngine {
public:
    // Takes the fraction of progressFraction() and the path of a recently counted file.
    using Progress = std::function<void(double fraction, const QString& path)>;

    StorageScanEngine();
    // `workers` 0 uses one thread per processor.
    explicit StorageScanEngine(FileSystemCalls& calls, int workers = 0);

    // `progress`, when given (one per scan), holds the count of files counted so far and a recent path. A stop
    // request ends the walk early: the result is then partial, with the largest files met so far and no groups.
    StorageScanResult scan(const QString& rootPath, int topFileCount, bool findDuplicates,
                           ScanProgress* progress = nullptr, std::stop_token stop = {}) const;
    // For callers that take progress as calls: `progress` runs at most about 40 times a second, on one of the
    // walking threads, and must only hand the values on.
    StorageScanResult scan(const QString& rootPath, int topFileCount, bool findDuplicates,
                           const Progress& progress) const;

    static double progressFraction(qint64 countedFiles);
    static StorageDuplicateGroup makeDuplicateGroup(quint64 sizeBytes, QStringList files);

private:
    FileSystemCalls& m_calls;
    int m_workers = 0;
};
