#include "app/ContentView.h"
#include "platform/StoragePaths.h"
#include "support/QtPrinters.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {

StorageDisk disk(const QString& path, const QString& name) {
    return StorageDisk{path, name, path, 1000, 100};
}

// A record on the storage section with the given disk selected, on a clock the test moves.
struct TapRecord {
    TestPlatform test;
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    std::unique_ptr<ContentView> record;

    explicit TapRecord(const StorageDisk& selected) {
        Platform platform = test.platform();
        platform.now = [this] { return clock; };
        record = std::make_unique<ContentView>(platform);
        RecordTestAccess::storage(*record).storageDisks = {selected,
                                                           disk(QStringLiteral("/mnt/other"), QStringLiteral("Other"))};
        RecordTestAccess::storage(*record).selectedStorageDiskID = selected.id;
        record->selectSection(SidebarSection::storage);
    }
    // Taps at the given offsets (ms from the start); the offsets of the taps that started the prank.
    QList<int> tapAt(const QList<int>& offsets) {
        const QDateTime start = clock;
        QList<int> started;
        for (int offset : offsets) {
            clock = start.addMSecs(offset);
            if (record->handleStoragePanelTap())
                started.append(offset);
        }
        return started;
    }
    qsizetype recordedTaps() const { return record->storage().storagePanicTapTimestamps.size(); }
};

} // namespace

TEST(StorageViewActions, SystemDiskIsTheRootOrAMacintoshNamedVolume) {
    const struct {
        StorageDisk disk;
        bool system;
    } cases[] = {
        {disk(QStringLiteral("/"), QStringLiteral("root")), true},
        {disk(QStringLiteral("/media/x"), QStringLiteral("old macintosh HD")), true},
        {disk(QStringLiteral("/mnt/data"), QStringLiteral("Data")), false},
    };
    for (const auto& c : cases) {
        TapRecord fixture(c.disk);
        EXPECT_EQ(fixture.record->isSystemDiskSelected(), c.system) << c.disk.path.toStdString();
    }
    TapRecord none(disk(QStringLiteral("/"), QStringLiteral("root")));
    RecordTestAccess::storage(*none.record).selectedStorageDiskID.reset();
    EXPECT_FALSE(none.record->isSystemDiskSelected());
}

TEST(StorageViewActions, FourTapsWithinTheWindowStartThePrankOnce) {
    const struct {
        QList<int> offsets;
        QList<int> started;
    } cases[] = {
        {{0, 200, 400, 600}, {600}},
        {{0, 300, 600, 850}, {850}},                     // the first tap is exactly 0.85 s old: still counted
        {{0, 700, 1400, 2000}, {}},                      // spread over 2 s
        {{0, 100, 200, 1100, 1200, 1300}, {}},           // the early taps have gone stale by the fourth
        {{0, 100, 200, 300, 400, 500, 600, 700}, {300}}, // the taps after it land while the prank runs
    };
    for (const auto& c : cases) {
        TapRecord fixture(disk(QStringLiteral("/"), QStringLiteral("root")));
        EXPECT_EQ(fixture.tapAt(c.offsets), c.started) << c.offsets.size();
    }
}

TEST(StorageViewActions, TapsAreIgnoredAndNotRecordedOutsideTheRule) {
    TapRecord fixture(disk(QStringLiteral("/"), QStringLiteral("root")));
    EXPECT_EQ(fixture.tapAt({0, 100, 200}), QList<int>{});
    EXPECT_EQ(fixture.recordedTaps(), 3);
    EXPECT_EQ(fixture.tapAt({50}), QList<int>{50}); // the fourth starts the prank...
    EXPECT_EQ(fixture.recordedTaps(), 0);
    RecordTestAccess::console(*fixture.record).isFormatPanicActive = true; // ...which now runs
    EXPECT_EQ(fixture.tapAt({100, 200, 300, 400}), QList<int>{});
    EXPECT_EQ(fixture.recordedTaps(), 0);

    TapRecord otherVolume(disk(QStringLiteral("/mnt/data"), QStringLiteral("Data")));
    EXPECT_EQ(otherVolume.tapAt({0, 100, 200, 300}), QList<int>{});
    EXPECT_EQ(otherVolume.recordedTaps(), 0);

    TapRecord otherSection(disk(QStringLiteral("/"), QStringLiteral("root")));
    otherSection.record->selectSection(SidebarSection::malware);
    EXPECT_EQ(otherSection.tapAt({0, 100, 200, 300}), QList<int>{});
    EXPECT_EQ(otherSection.recordedTaps(), 0);
}

TEST(StorageViewActions, RevealAsksTheFileManagerWithTheExactPath) {
    TestPlatform test;
    ContentView record(test.platform());
    const QString path = StoragePaths::fromNative("/data/a b/x#?\xff/movie.mov");
    record.revealInFinder(path);
    ASSERT_EQ(test.fileRevealer->revealed.size(), 1);
    EXPECT_EQ(test.fileRevealer->revealed.first(), QStringList{path});
    EXPECT_TRUE(test.urlOpener->opened.isEmpty());
}

TEST(StorageViewActions, WithoutAFileManagerRevealOpensTheContainingFolder) {
    const struct {
        QByteArray path;
        QByteArray folderUrl;
    } cases[] = {
        {"/data/a b/x#?\xff/movie.mov", "file:///data/a%20b/x%23%3F%FF"},
        {"/top.bin", "file:///"},
        {"/data/folder/", "file:///data"},
    };
    for (const auto& c : cases) {
        TestPlatform test;
        test.fileRevealer->answer = false;
        ContentView record(test.platform());
        record.revealInFinder(StoragePaths::fromNative(c.path));
        EXPECT_EQ(test.fileRevealer->revealed.size(), 1);
        ASSERT_EQ(test.urlOpener->opened.size(), 1) << c.path.constData();
        EXPECT_EQ(test.urlOpener->opened.first().toEncoded(), c.folderUrl);
    }

    TestPlatform noRevealer;
    Platform platform = noRevealer.platform();
    platform.fileRevealer.reset();
    ContentView record(platform);
    record.revealInFinder(QStringLiteral("/home/u/file.txt"));
    ASSERT_EQ(noRevealer.urlOpener->opened.size(), 1);
    EXPECT_EQ(noRevealer.urlOpener->opened.first().toEncoded(), QByteArray("file:///home/u"));
}
