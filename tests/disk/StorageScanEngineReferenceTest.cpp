// The engine's results against a plain single-threaded walk, on trees whose names test the path order.
#include "disk/StorageScanEngine.h"
#include "platform/StoragePaths.h"
#include "platform/WalkCalls.h"
#include "support/FileTree.h"

#include "support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct MetFile {
    std::string path;
    quint64 logical;
    quint64 scanSize;
};

void walkReference(int fd, const std::string& path, dev_t device, std::vector<MetFile>& files) {
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name == "." || name == ".." || ::fstatat(::dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string child = path + "/" + name;
        if (S_ISREG(info.st_mode)) {
            files.push_back(
                {child, quint64(info.st_size), std::max(quint64(info.st_size), quint64(info.st_blocks) * 512)});
        } else if (S_ISDIR(info.st_mode) && info.st_dev == device) {
            const int childFd = ::openat(::dirfd(folder), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (childFd >= 0)
                walkReference(childFd, child, device, files);
        }
    }
    ::closedir(folder);
}

QString text(const std::string& bytes) {
    return StoragePaths::fromNative(QByteArray::fromStdString(bytes));
}

// What the engine must return: the largest files (equal sizes in path order) and the groups, built from the paths
// with the record type's own ordering of plain strings; paths that compose alike keep their byte order.
StorageScanResult referenceScan(const std::string& root, int topFileCount) {
    struct stat rootInfo {};
    ::stat(root.c_str(), &rootInfo);
    std::vector<MetFile> files;
    walkReference(::open(root.c_str(), O_RDONLY | O_DIRECTORY), root, rootInfo.st_dev, files);
    std::sort(files.begin(), files.end(), [](const MetFile& a, const MetFile& b) { return a.path < b.path; });
    QStringList byBytes;
    std::map<QString, const MetFile*> byText;
    for (const MetFile& file : files) {
        byBytes.append(text(file.path));
        byText[byBytes.back()] = &file;
    }
    const QStringList inPathOrder = StorageScanEngine::makeDuplicateGroup(1, byBytes).files.toStringList();

    StorageScanResult result;
    result.scannedFilesCount = qint64(files.size());
    std::vector<const MetFile*> ordered;
    for (const QString& path : inPathOrder)
        ordered.push_back(byText.at(path));
    std::vector<const MetFile*> largest = ordered;
    std::stable_sort(largest.begin(), largest.end(),
                     [](const MetFile* a, const MetFile* b) { return a->scanSize > b->scanSize; });
    largest.resize(std::min(largest.size(), size_t(topFileCount)));
    for (const MetFile* file : largest)
        result.largestFiles.append(StorageFileHit{QUuid(), file->scanSize, text(file->path)});
    std::map<quint64, QStringList, std::greater<>> bySize;
    for (const MetFile* file : ordered) {
        if (file->logical > 0)
            bySize[file->logical].append(text(file->path));
    }
    for (const auto& [size, paths] : bySize) {
        if (paths.size() >= 2)
            result.duplicateGroups.append(StorageDuplicateGroup{QUuid(), size, StoragePathList(paths)});
    }
    return result;
}

// Names that test the order: a folder "a" against files "a-c" and "a.txt" (the folder's path goes on with a
// slash), case, composed and decomposed accents, astral and private-use code points, invalid UTF-8, line feeds.
const std::vector<std::string> names = {
    "a",
    "a-c",
    "a.txt",
    "A",
    "b",
    "Zed",
    "zoo",
    "\xc3\xa9t\xc3\xa9",
    "e\xcc\x81t\xc3\xa9x",
    "\xc3\xa9",
    "e\xcc\x81",
    "line\nfeed",
    "bad\xff",
    "bad\xfe",
    "\xef\xbf\xbd",
    "\xf0\x9f\x98\x80",
    "\xee\x80\x80",
    "x y",
    "a b",
    "r\xc3\xa9sum\xc3\xa9",
};

void fillFolder(FileTree& tree, const std::string& relative, int depth, std::mt19937& random) {
    const quint64 sizes[] = {0, 1, 2, 512, 4096, 4097, 70000};
    std::vector<std::string> pool = names;
    std::shuffle(pool.begin(), pool.end(), random);
    const size_t entries = 6 + random() % 10;
    for (size_t i = 0; i < entries; ++i) {
        const std::string name = i < pool.size() ? pool[i] : "n" + std::to_string(random() % 1000);
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if (depth < 4 && random() % 3 == 0) {
            tree.folder(path);
            fillFolder(tree, path, depth + 1, random);
        } else if (random() % 11 == 0) {
            tree.written(path, std::string(random() % 3000, 'x'));
        } else {
            tree.sparse(path, off_t(random() % 5 == 0 ? random() % 100000 : sizes[random() % 7]));
        }
    }
}

void expectSameResult(const StorageScanResult& actual, const StorageScanResult& expected, const std::string& what) {
    EXPECT_EQ(actual.scannedFilesCount, expected.scannedFilesCount) << what;
    EXPECT_EQ(actual.inaccessibleItemsCount, 0) << what;
    ASSERT_EQ(actual.largestFiles.size(), expected.largestFiles.size()) << what;
    for (qsizetype i = 0; i < expected.largestFiles.size(); ++i) {
        EXPECT_EQ(actual.largestFiles[i].sizeBytes, expected.largestFiles[i].sizeBytes) << what << " hit " << i;
        EXPECT_EQ(actual.largestFiles[i].path, expected.largestFiles[i].path) << what << " hit " << i;
    }
    ASSERT_EQ(actual.duplicateGroups.size(), expected.duplicateGroups.size()) << what;
    for (qsizetype i = 0; i < expected.duplicateGroups.size(); ++i) {
        EXPECT_EQ(actual.duplicateGroups[i].sizeBytes, expected.duplicateGroups[i].sizeBytes) << what << " group " << i;
        const QStringList got = actual.duplicateGroups[i].files.toStringList();
        const QStringList want = expected.duplicateGroups[i].files.toStringList();
        ASSERT_EQ(got.size(), want.size()) << what << " group " << i;
        for (qsizetype f = 0; f < got.size(); ++f)
            ASSERT_EQ(got[f].toUtf8().toHex().toStdString(), want[f].toUtf8().toHex().toStdString())
                << what << " group " << i << " file " << f << "\n"
                << got[f].toStdString() << "\n"
                << want[f].toStdString();
    }
}

} // namespace

TEST(StorageScanEngineReference, GivesTheResultsOfAPlainWalkWithAnyNumberOfThreads) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        FileTree tree;
        std::mt19937 random(seed);
        tree.folder("root");
        fillFolder(tree, "root", 0, random);
        tree.hardlink("root/" + names[1], "root/hard-link");
        const std::string root = tree.at("root");
        for (const int topFileCount : {20, 1}) {
            const StorageScanResult expected = referenceScan(root, topFileCount);
            ASSERT_GT(expected.scannedFilesCount, 100);
            ASSERT_GT(expected.duplicateGroups.size(), 3);
            for (const int workers : {1, 3, 8}) {
                const std::string what = "seed " + std::to_string(seed) + ", top " + std::to_string(topFileCount) +
                                         ", " + std::to_string(workers) + " workers";
                const auto actual = StorageScanEngine(FileSystemCalls::system(), workers)
                                        .scan(QString::fromStdString(root), topFileCount, true);
                expectSameResult(actual, expected, what);
            }
        }
    }
}

TEST(StorageScanEngineReference, GroupIdsAreDistinct) {
    FileTree tree;
    for (int i = 0; i < 40; ++i)
        tree.sparse("f" + std::to_string(i), 1 + i % 10);
    const auto result = StorageScanEngine().scan(QString::fromStdString(tree.root()), 20, true);
    ASSERT_EQ(result.duplicateGroups.size(), 10);
    QSet<QUuid> ids;
    for (const auto& group : result.duplicateGroups)
        ids.insert(group.id);
    EXPECT_EQ(ids.size(), 10);
    EXPECT_FALSE(ids.contains(QUuid()));
}
