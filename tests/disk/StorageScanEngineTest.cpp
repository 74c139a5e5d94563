#include "disk/StorageScanEngine.h"
#include "platform/ScanProgress.h"
#include "platform/StoragePaths.h"
#include "platform/WalkCalls.h"
#include "support/FileTree.h"

#include <QSet>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include <dirent.h>

namespace {

QStringList hitPaths(const QList<StorageFileHit>& hits) {
    QStringList paths;
    for (const auto& hit : hits)
        paths.append(hit.path);
    return paths;
}

} // namespace

TEST(StorageScanEngine, KeepsTheLargestFilesWithTiesInPathOrder) {
    FileTree tree;
    // 81 files: each worker's buffer is cut after its 81st. Sizes repeat every 7 files, so the 20th place is a tie.
    std::map<std::string, quint64> sizes;
    for (int i = 0; i < 81; ++i) {
        const std::string name = "f" + std::to_string(i);
        sizes[name] = quint64(1000 + (i % 7) * 100000);
        tree.sparse(name, off_t(sizes[name]));
    }
    std::vector<std::string> expected;
    for (const auto& [name, size] : sizes)
        expected.push_back(name); // in byte order, which is path order for these names
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const std::string& a, const std::string& b) { return sizes[a] > sizes[b]; });
    expected.resize(20);

    const auto result = StorageScanEngine().scan(tree.rootPath(), 20, false);
    ASSERT_EQ(result.largestFiles.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(result.largestFiles[i].path, tree.path(expected[size_t(i)])) << i;
        EXPECT_EQ(result.largestFiles[i].sizeBytes, sizes[expected[size_t(i)]]) << i;
    }
    EXPECT_NE(result.largestFiles[0].id, result.largestFiles[1].id);
    EXPECT_EQ(result.scannedFilesCount, 81);
    EXPECT_EQ(result.inaccessibleItemsCount, 0);
    EXPECT_FALSE(result.isPartial);
    EXPECT_TRUE(result.duplicateGroups.isEmpty());

    const auto few = StorageScanEngine().scan(tree.rootPath(), 100, false);
    EXPECT_EQ(few.largestFiles.size(), 81);
}

TEST(StorageScanEngine, SizesAFileByTheLargerOfLogicalAndAllocatedSize) {
    FileTree tree;
    tree.written("small", "x");
    tree.sparse("sparse", 5'000'000);
    struct stat info {};
    ::stat(tree.at("small").c_str(), &info);
    const quint64 small = std::max<quint64>(1, quint64(info.st_blocks) * 512);

    const auto result = StorageScanEngine().scan(tree.rootPath(), 20, false);
    ASSERT_EQ(result.largestFiles.size(), 2);
    EXPECT_EQ(result.largestFiles[0].sizeBytes, 5'000'000u);
    EXPECT_EQ(result.largestFiles[1].sizeBytes, small);
}

TEST(StorageScanEngine, NeverFollowsOrCountsLinksAndCountsEachHardLinkPath) {
    FileTree tree;
    tree.folder("a");
    tree.sparse("a/big", 9'000'000);
    tree.hardlink("a/big", "a/big-again");
    tree.symlink("big", "a/link-to-big");
    tree.symlink("..", "a/loop");
    tree.symlink(tree.root(), "a/absolute-loop");
    tree.symlink("missing", "a/dangling");
    tree.fifo("a/pipe");

    const auto result = StorageScanEngine().scan(tree.rootPath(), 20, true);
    EXPECT_EQ(result.scannedFilesCount, 2);
    EXPECT_EQ(result.inaccessibleItemsCount, 0);
    EXPECT_EQ(hitPaths(result.largestFiles), QStringList({tree.path("a/big"), tree.path("a/big-again")}));
    ASSERT_EQ(result.duplicateGroups.size(), 1);
    EXPECT_EQ(result.duplicateGroups[0].files.toStringList(),
              QStringList({tree.path("a/big"), tree.path("a/big-again")}));
}

TEST(StorageScanEngine, CountsAnUnreadableFolderOnceAndGoesOnWithItsSiblings) {
    FileTree tree;
    for (const char* folder : {"before", "locked", "after"})
        tree.folder(folder);
    tree.sparse("before/one", 10);
    tree.sparse("locked/hidden", 10'000'000);
    tree.sparse("after/two", 20);
    WalkCalls calls;
    calls.failOpen = [](const char* name) { return std::strcmp(name, "locked") == 0 ? EACCES : 0; };

    const auto result = StorageScanEngine(calls).scan(tree.rootPath(), 20, false);
    EXPECT_EQ(result.inaccessibleItemsCount, 1);
    EXPECT_EQ(result.scannedFilesCount, 2);
    EXPECT_EQ(hitPaths(result.largestFiles), QStringList({tree.path("after/two"), tree.path("before/one")}));
}

TEST(StorageScanEngine, KeepsNamesWithLineFeedsAndInvalidUtf8Exact) {
    FileTree tree;
    const std::vector<std::string> names = {"line\nfeed", "bad\xff", "bad\xfe", "caf\xc3\xa9"};
    for (size_t i = 0; i < names.size(); ++i)
        tree.sparse(names[i], off_t(1000 * (i + 1)));

    const auto result = StorageScanEngine().scan(QString::fromStdString(tree.root()), 20, false);
    ASSERT_EQ(result.largestFiles.size(), 4);
    QSet<QString> distinct;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& hit = result.largestFiles[qsizetype(names.size() - 1 - i)];
        EXPECT_EQ(StoragePaths::toNative(hit.path).toStdString(), tree.at(names[i]));
        distinct.insert(hit.path);
    }
    EXPECT_EQ(distinct.size(), 4);
    EXPECT_TRUE(result.largestFiles[3].path.endsWith(QStringLiteral("line\nfeed")));
    EXPECT_TRUE(result.largestFiles[0].path.endsWith(QStringLiteral("café")));
}

TEST(StorageScanEngine, AnEmptyOrMissingRootGivesAnEmptyResult) {
    FileTree tree;
    tree.folder("empty");
    tree.sparse("plain", 10);
    for (const QString& root : {tree.rootPath() + QStringLiteral("/empty"), tree.rootPath() + QStringLiteral("/nope"),
                                tree.rootPath() + QStringLiteral("/plain"), QString()}) {
        int reports = 0;
        const auto result = StorageScanEngine().scan(root, 20, true, [&](double, const QString&) { ++reports; });
        EXPECT_TRUE(result.largestFiles.isEmpty());
        EXPECT_TRUE(result.duplicateGroups.isEmpty());
        EXPECT_EQ(result.scannedFilesCount, 0);
        EXPECT_EQ(result.inaccessibleItemsCount, 0);
        EXPECT_EQ(reports, 0);
    }
}

TEST(StorageScanEngine, LeavesItsProgressInTheSlotInsteadOfCallingBackPerFile) {
    FileTree tree;
    for (int folder = 0; folder < 10; ++folder) {
        tree.folder("d" + std::to_string(folder));
        for (int i = 0; i < 100; ++i)
            tree.sparse("d" + std::to_string(folder) + "/f" + std::to_string(i), 1);
    }
    ScanProgress progress;
    const auto result = StorageScanEngine().scan(tree.rootPath(), 20, false, &progress);
    const ScanProgress::Snapshot last = progress.read();
    EXPECT_EQ(last.counted, 1000);
    EXPECT_GE(last.version, 1u);
    EXPECT_EQ(last.path.rfind(tree.root() + "/d", 0), 0u) << last.path;
    EXPECT_EQ(::access(last.path.c_str(), F_OK), 0) << last.path;

    // The call-based form hands on what the slot holds: far fewer calls than one per hundred files.
    std::vector<std::pair<double, QString>> reports;
    StorageScanEngine().scan(tree.rootPath(), 20, false,
                             [&](double fraction, const QString& path) { reports.emplace_back(fraction, path); });
    ASSERT_GE(reports.size(), 1u);
    EXPECT_LT(reports.size(), 5u);
    for (const auto& [fraction, path] : reports) {
        EXPECT_GE(fraction, StorageScanEngine::progressFraction(1));
        EXPECT_LE(fraction, StorageScanEngine::progressFraction(1000));
        EXPECT_TRUE(path.startsWith(tree.rootPath() + QStringLiteral("/d"))) << path.toStdString();
    }
}

TEST(StorageScanEngine, StopsWhenAskedWithAPartialResultAndNoGroups) {
    FileTree tree;
    for (int folder = 0; folder < 30; ++folder) {
        tree.folder("d" + std::to_string(folder));
        tree.sparse("d" + std::to_string(folder) + "/f", 7);
    }
    std::stop_source stop;
    stop.request_stop();
    const auto result = StorageScanEngine().scan(tree.rootPath(), 20, true, nullptr, stop.get_token());
    EXPECT_TRUE(result.isPartial);
    EXPECT_TRUE(result.duplicateGroups.isEmpty());
    EXPECT_LT(result.scannedFilesCount, 30);
}

TEST(StorageScanEngine, ProgressFractionGrowsWithTheLogarithmOfTheCount) {
    const std::pair<qint64, double> cases[] = {{0, 1.0 / 7 + 0.05}, {100, 0.336},     {1000, 0.479},  {10000, 0.621},
                                               {100000, 0.764},     {1000000, 0.907}, {3000000, 0.95}};
    for (const auto& [count, expected] : cases)
        EXPECT_NEAR(StorageScanEngine::progressFraction(count), expected, 0.001) << count;
}

TEST(StorageScanEngine, CountsEveryFileOfAChainDeeperThanAPathCanName) {
    FileTree tree;
    tree.chain("top", "d0000000", 1000);
    tree.symlink("../../..", "top/d0000000/up");

    const auto result = StorageScanEngine().scan(QString::fromStdString(tree.at("top")), 3, true);
    EXPECT_EQ(result.scannedFilesCount, 1000);
    EXPECT_EQ(result.inaccessibleItemsCount, 0);
    ASSERT_EQ(result.largestFiles.size(), 3);
    // All empty: in path order "d0000000/" goes before "file", so the deepest file comes first.
    std::string deepest = tree.at("top");
    for (int level = 0; level < 1000; ++level)
        deepest += "/d0000000";
    EXPECT_EQ(StoragePaths::toNative(result.largestFiles[0].path).toStdString(), deepest + "/file");
}
