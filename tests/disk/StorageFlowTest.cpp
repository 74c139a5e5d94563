/*
 * Follows a storage scan through the record: the state set at the start, progress reports, the
 * final status and log line, and the case where the record goes away first. refreshStorageData
 * sets the starting state at once and leaves the reading to a background pool, so tests check that
 * state before they let events run and then wait for isScanningStorage to clear. Progress and
 * completion also have entry points of their own, applyStorageScanProgress and finishStorageScan,
 * which two tests call directly to feed in exact values.
 */
#include "app/ContentView.h"
#include "disk/TreeVolumeRecord.h"
#include "platform/BackgroundPools.h"
#include "support/FileTree.h"
#include "support/QtPrinters.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <cmath>

namespace {

// The record is declared last so that it is destroyed first, before the file tree it scans and the
// platform it was built on.
struct FlowRecord {
    TestPlatform test;
    FileTree tree;
    std::unique_ptr<ContentView> record;

    FlowRecord() { record = recordOnTreeVolume(test, tree); }
    // Counts lines with the storage prefix alone, so entries other parts of the record may log do
    // not disturb the tests.
    qsizetype storageLogLines() const {
        qsizetype count = 0;
        for (const QString& line : record->systemLogs())
            count += line.contains(QStringLiteral("STOCKAGE:")) ? 1 : 0;
        return count;
    }
};

} // namespace

TEST(StorageFlow, ScansTheSelectedDiskFromStartToFinish) {
    FlowRecord fixture;
    auto& record = *fixture.record;
    // The sizes cycle through 1000, 1001 and 1002, giving 84, 83 and 83 files. The largest size
    // alone can therefore fill the list of 20, and a scan for duplicates finds three groups.
    for (int i = 0; i < 250; ++i)
        fixture.tree.sparse("f" + std::to_string(i), 1000 + i % 3);
    // A leftover hit from an earlier scan, planted to show that a new start clears the list.
    RecordTestAccess::storage(record).storageLargestFiles = {
        StorageFileHit{QUuid::createUuid(), 1, QStringLiteral("/old")}};

    record.refreshStorageData();
    // These checks must come before anything that runs events, or results from the background
    // could already have changed the values.
    EXPECT_TRUE(record.storage().isScanningStorage);
    EXPECT_DOUBLE_EQ(record.storage().storageScanProgress, 0.03);
    EXPECT_EQ(record.storage().storageClusterProgress, 0.0);
    EXPECT_TRUE(record.storage().storageLargestFiles.isEmpty());
    EXPECT_EQ(record.storage().storageCurrentPath, QStringLiteral("-"));
    EXPECT_EQ(record.storage().storageStatus, QStringLiteral("Scan disque Data..."));
    EXPECT_EQ(fixture.storageLogLines(), 0);
    // The duplicate switch is read when the scan starts; turning it on now does not change this scan.
    RecordTestAccess::storage(record).storageFindDuplicates = true;

    ASSERT_TRUE(waitUntil([&] { return !record.storage().isScanningStorage; }));
    EXPECT_EQ(record.storage().storageStatus, QStringLiteral("Scan terminé: 20 fichier(s) • 250 fichiers lus"));
    EXPECT_EQ(record.storage().storageLargestFiles.size(), 20);
    EXPECT_EQ(record.storage().storageLargestFiles[0].sizeBytes, 1002u);
    // Stays empty although 250 files share three sizes, because the switch was still off when this
    // scan began.
    EXPECT_TRUE(record.storage().storageDuplicateGroups.isEmpty());
    EXPECT_EQ(record.storage().storageScanProgress, 1.0);
    EXPECT_EQ(record.storage().storageClusterProgress, 1.0);
    EXPECT_EQ(record.storage().storageCurrentPath, QStringLiteral("Terminé"));
    // The newest log entry comes first, so the completion line is expected at the front.
    ASSERT_FALSE(record.systemLogs().isEmpty());
    EXPECT_TRUE(
        record.systemLogs().first().endsWith(QStringLiteral("STOCKAGE: scan disque terminé (250 fichiers lus)")));
    EXPECT_TRUE(waitUntil([&] { return record.driveAcousticsTask() == nullptr; }));

    // With the switch on, the next scan groups the files of equal size.
    record.refreshStorageData();
    ASSERT_TRUE(waitUntil([&] { return !record.storage().isScanningStorage; }));
    EXPECT_EQ(record.storage().storageDuplicateGroups.size(), 3);
}

TEST(StorageFlow, ASecondStartWhileScanningIsIgnored) {
    FlowRecord fixture;
    auto& record = *fixture.record;
    fixture.tree.sparse("only", 10);
    record.refreshStorageData();
    // The value 0.5 serves as a marker: a second start that went through would set progress back
    // to 0.03.
    RecordTestAccess::storage(record).storageScanProgress = 0.5;
    record.refreshStorageData();
    EXPECT_EQ(record.storage().storageScanProgress, 0.5);
    ASSERT_TRUE(waitUntil([&] { return !record.storage().isScanningStorage; }));
    // Gives events still queued a chance to run, so that a second completion would add its log
    // line before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.storageLogLines(), 1);
    EXPECT_EQ(record.storage().storageStatus, QStringLiteral("Scan terminé: 1 fichier(s) • 1 fichiers lus"));
}

TEST(StorageFlow, WithoutASelectedDiskOnlyTheStatusChanges) {
    FlowRecord fixture;
    auto& record = *fixture.record;
    // This id matches no listed disk, so the call returns before the scanning flag, the progress
    // or the noise loop is touched.
    RecordTestAccess::storage(record).selectedStorageDiskID = QStringLiteral("/not/listed");
    record.refreshStorageData();
    EXPECT_EQ(record.storage().storageStatus, QStringLiteral("Aucun disque sélectionné"));
    EXPECT_FALSE(record.storage().isScanningStorage);
    EXPECT_EQ(record.storage().storageScanProgress, 0.0);
    EXPECT_TRUE(record.driveAcousticsTask() == nullptr);
}

TEST(StorageFlow, ProgressNeverMovesBackAndStaysBelowFull) {
    FlowRecord fixture;
    auto& record = *fixture.record;
    RecordTestAccess::storage(record).storageScanProgress = 0.03;
    // Shown progress is the highest report so far, capped at 0.96, which leaves 1.0 to the
    // completion step. After 0.95, a report of 0.5 changes nothing and 1.7 is cut to 0.96. NaN
    // must not get through either, as comparisons with it are false and it could stick.
    const std::pair<double, double> steps[] = {{0.336, 0.336},       {0.95, 0.95}, {0.5, 0.95},
                                               {std::nan(""), 0.95}, {1.7, 0.96},  {-1, 0.96}};
    for (const auto& [reported, shown] : steps) {
        record.applyStorageScanProgress(reported, QStringLiteral("/v/file"));
        EXPECT_DOUBLE_EQ(record.storage().storageScanProgress, shown) << reported;
        EXPECT_DOUBLE_EQ(record.storage().storageClusterProgress, shown) << reported;
    }
    EXPECT_EQ(record.storage().storageCurrentPath, QStringLiteral("/v/file"));
    // One read event is registered per report, including those that did not move the bar.
    EXPECT_EQ(record.storage().driveReadEventTimestamps.size(), 6);
}

TEST(StorageFlow, CompletionStatusNamesRefusedAccessOnlyWhenThereIsSome) {
    FlowRecord fixture;
    auto& record = *fixture.record;
    const std::pair<qint64, const char*> cases[] = {
        {0, "Scan terminé: 2 fichier(s) • 1234567 fichiers lus"},
        {1, "Scan terminé: 2 fichier(s) • 1234567 fichiers lus • 1 accès refusé(s)"},
        {12, "Scan terminé: 2 fichier(s) • 1234567 fichiers lus • 12 accès refusé(s)"},
    };
    // The first number is the length of the largest-files list and the second the count of files
    // read, printed without digit grouping. The part about refused access is left out at zero.
    for (const auto& [refused, expected] : cases) {
        StorageScanResult result;
        result.largestFiles = {StorageFileHit{QUuid::createUuid(), 2, QStringLiteral("/a")},
                               StorageFileHit{QUuid::createUuid(), 1, QStringLiteral("/b")}};
        result.scannedFilesCount = 1234567;
        result.inaccessibleItemsCount = refused;
        // Set again in each round, because finishStorageScan clears it and the check below needs
        // to see that happen.
        RecordTestAccess::storage(record).isScanningStorage = true;
        record.finishStorageScan(result);
        EXPECT_EQ(record.storage().storageStatus, QString::fromUtf8(expected));
        EXPECT_FALSE(record.storage().isScanningStorage);
        EXPECT_TRUE(record.systemLogs().first().endsWith(QStringLiteral("(1234567 fichiers lus)")));
    }
}

TEST(StorageFlow, AScanOutlivingItsRecordDeliversNothing) {
    auto fixture = std::make_unique<FlowRecord>();
    for (int i = 0; i < 300; ++i)
        fixture->tree.sparse("f" + std::to_string(i), 10);
    fixture->record->refreshStorageData();
    ASSERT_TRUE(fixture->record->storage().isScanningStorage);
    fixture->record.reset(); // progress blocks and the result arrive after the record is gone
    // The order matters: first the pool finishes, so that whatever it sends is already queued,
    // then the wait below runs events and delivers it. There is nothing to compare afterwards; the
    // test passes if no late delivery reaches the destroyed record.
    BackgroundPools::userInitiated().waitForDone();
    waitUntil([] { return false; }, 100);
}
