#include "app/ContentView.h"
#include "app/MenuBarStatusController.h"
#include "support/TestPlatform.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Lifecycle, AppearFeedsTheMenuBarAndBootsOnceAfterAShortDelay) {
    TestPlatform fakes;
    fakes.defaults->setValue(QStringLiteral("settings.showMenuBarIcon"), false);
    fakes.defaults->setValue(QStringLiteral("menuBar.pendingUpdatesJSON"),
                             QStringLiteral(R"([{"name":"wget","currentVersion":"1.0","latestVersion":"1.1",)"
                                            R"("platform":"Homebrew"}])"));
    ContentView record(fakes.platform());

    record.handleAppear();
    EXPECT_EQ(fakes.defaults->entries.value(QStringLiteral("retro.soundMuted")).toBool(), false);
    EXPECT_FALSE(MenuBarStatusController::shared().isVisible());
    ASSERT_EQ(MenuBarStatusController::shared().pendingUpdates().size(), 1);
    EXPECT_EQ(MenuBarStatusController::shared().pendingUpdates().first().name, QStringLiteral("wget"));
    EXPECT_TRUE(record.systemLogs().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return !record.systemLogs().isEmpty(); }, 2000));
    EXPECT_TRUE(record.systemLogs().last().endsWith(QStringLiteral("] SYSTEM PRÊT")));
    EXPECT_TRUE(record.hasKeyMonitor());

    // A second appearance reruns the idempotent steps but does not announce the boot again.
    record.handleAppear();
    QEventLoop loop;
    QTimer::singleShot(450, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(record.systemLogs().filter(QStringLiteral("SYSTEM PRÊT")).size(), 1);

    record.handleDisappear();
    EXPECT_FALSE(record.hasKeyMonitor());
    EXPECT_FALSE(record.autoUpdateScanTask());
}

TEST(Lifecycle, SelectingASectionResetsTheClusterMapOnlyWhenEnteringStorage) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    record.storageClusterProgress = 0.7;
    record.selectSection(SidebarSection::storage);
    EXPECT_EQ(record.selectedSection(), SidebarSection::storage);
    EXPECT_EQ(record.storageClusterProgress, 0.0);
    record.storageClusterProgress = 0.4;
    record.selectSection(SidebarSection::storage);
    EXPECT_EQ(record.storageClusterProgress, 0.4);

    const auto [marker, title] = record.sidebarRowTexts(SidebarSection::storage);
    EXPECT_EQ(marker, QStringLiteral(">"));
    EXPECT_EQ(title, QStringLiteral("STOCKAGE"));
    EXPECT_EQ(record.sidebarRowTexts(SidebarSection::options).first, QStringLiteral(" "));
}

TEST(Lifecycle, BackgroundCountMergesCleaningAndResidualScans) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    record.isScanningCleaning = true;
    record.isCleaningNow = true;
    record.loadingFilesForAppIDs = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    record.isUninstallingSelection = true;
    EXPECT_EQ(record.activeBackgroundTaskCount(), 2);
    record.isCheckingUpdates = record.isLoadingInstalledApps = record.isLoadingStartupItems = true;
    record.isScanningStorage = record.isScanningMalware = record.isBatchResidualScanRunning = true;
    EXPECT_EQ(record.activeBackgroundTaskCount(), 8);
}

TEST(Sections, RawValuesAreExactAndTitlesComeFromTheStringTable) {
    EXPECT_EQ(SidebarSections::fromRawValue(QStringLiteral("malware")), SidebarSection::malware);
    EXPECT_FALSE(SidebarSections::fromRawValue(QStringLiteral("Malware")).has_value());
    EXPECT_FALSE(SidebarSections::fromRawValue(QString()).has_value());
    EXPECT_EQ(SidebarSections::title(SidebarSection::dashboard), QStringLiteral("Cockpit"));
}
