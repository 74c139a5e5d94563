// What the cockpit and the console read of the applications, startup items and permissions.
#include "AppTree.h"

#include "app/ContentView.h"
#include "support/TestPlatform.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AppsServices, AFreshRecordHoldsTheStartingValues) {
    TestPlatform test;
    ContentView record(test.platform());
    const AppsState& apps = record.apps();
    const StartupState& startup = record.startup();
    EXPECT_TRUE(apps.installedApps.isEmpty());
    EXPECT_FALSE(apps.isLoadingInstalledApps);
    EXPECT_FALSE(apps.isBatchResidualScanRunning);
    EXPECT_TRUE(apps.loadingFilesForAppIDs.isEmpty());
    EXPECT_EQ(apps.uninstallStatus, QStringLiteral("Inventaire non démarré."));
    ASSERT_EQ(startup.startupItems.size(), 2);
    EXPECT_EQ(startup.startupItemsEnabled, 17);
    EXPECT_FALSE(startup.isLoadingStartupItems);
    EXPECT_EQ(startup.startupStatus, QStringLiteral("Inventaire non démarré."));
    ASSERT_EQ(startup.permissionChecks.size(), 3);
    const PermissionKind kinds[] = {PermissionKind::fullDiskAccess, PermissionKind::filesAndFolders,
                                    PermissionKind::accessibility};
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(startup.permissionChecks[i].kind, kinds[i]);
        EXPECT_EQ(startup.permissionChecks[i].state, PermissionState::unknown);
    }
    EXPECT_FALSE(startup.adminSessionEnabled);
    EXPECT_EQ(record.shell().lastErrorText, QStringLiteral("Aucune"));
}

TEST(AppsServices, TheRefreshActionsStartTheirRefreshes) {
    QTemporaryDir root;
    TestPlatform test;
    test.layout.home = root.path();
    test.layout.systemApplications = root.path() + QStringLiteral("/Applications");
    test.layout.systemLaunchAgents = root.path() + QStringLiteral("/LaunchAgents");
    test.layout.systemLaunchDaemons = root.path() + QStringLiteral("/LaunchDaemons");
    ContentView record(test.platform());

    record.refreshInstalledAppsAction();
    record.refreshStartupItemsAction();
    EXPECT_TRUE(record.apps().isLoadingInstalledApps);
    EXPECT_TRUE(record.startup().isLoadingStartupItems);
    ASSERT_TRUE(
        waitUntil([&] { return !record.apps().isLoadingInstalledApps && !record.startup().isLoadingStartupItems; }));
    EXPECT_TRUE(record.startup().startupItems.isEmpty());
    EXPECT_EQ(record.startup().startupItemsEnabled, 0);

    record.refreshPermissionChecks(); // at once, without waiting
    for (const PermissionCheck& check : record.startup().permissionChecks)
        EXPECT_NE(check.state, PermissionState::unknown);
}

} // namespace
