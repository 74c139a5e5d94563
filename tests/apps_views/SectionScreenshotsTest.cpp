// Renders the window with each apps section shown over fixture data, for a person to look at.
#include "AppSamples.h"
#include "support/ChangeFlush.h"
#include "support/RecordTestAccess.h"
#include "support/SectionFixture.h"

#include "shell/MainWindow.h"
#include "support/Screenshot.h"
#include "updates/AppUpdateController.h"

#include "support/RetroFont.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace {

// Overwrites the apps and startup state of the record in place and marks both areas changed.
// Nothing is delivered to the views here, so the caller has to follow it with deliverChanges.
void seed(ContentView& record) {
    AppsState& apps = RecordTestAccess::apps(record);
    // Safari's last argument makes it an application that cannot be ticked, and the name with &
    // and angle brackets would look wrong in the picture if it were read as markup.
    apps.installedApps = {app("Figma", 0.62), app("Slack", 0.48), app("Safari", 0.21, false), app("Zed & <Co>", 0.3),
                          app("Blender", 1.84)};
    apps.uninstallStatus = QStringLiteral("5 applications détectées");
    // The ids are read back from the stored list because the selection, the files and the scan
    // progress below are all keyed by them.
    const QUuid figma = apps.installedApps[0].id;
    const QUuid slack = apps.installedApps[1].id;
    apps.selectedAppIDs = {figma, slack};
    apps.selectedAppFilesByID[figma] = {
        AppFileEntry{QUuid::createUuid(), QStringLiteral("/Applications/Figma.app"), 665000000, false, true},
        AppFileEntry{QUuid::createUuid(), QStringLiteral("~/Library/Caches/com.figma.Desktop"), 184000000, true, true},
        AppFileEntry{QUuid::createUuid(), QStringLiteral("~/Library/Preferences/com.figma.Desktop.plist"), 4100, true,
                     false}};
    // Figma is complete at 1.0 and Slack is still loading at 0.41, so one picture shows a finished
    // and a running residual scan.
    apps.fileScanProgressByAppID[figma] = 1.0;
    apps.loadingFilesForAppIDs = {slack};
    apps.fileScanProgressByAppID[slack] = 0.41;

    StartupState& startup = RecordTestAccess::startup(record);
    StartupItem syncer;
    syncer.name = QStringLiteral("Dropbox");
    syncer.source = QStringLiteral("LaunchAgent (Utilisateur)");
    syncer.path = QStringLiteral("/Users/ada/Library/LaunchAgents/com.dropbox.DropboxMacUpdate.agent.plist");
    syncer.executablePath = QStringLiteral("/Applications/Dropbox.app/Contents/MacOS/DropboxMacUpdate");
    StartupItem backup;
    backup.name = QStringLiteral("Backupd");
    backup.source = QStringLiteral("LaunchDaemon (Système)");
    backup.path = QStringLiteral("/Library/LaunchDaemons/org.example.backupd.plist");
    // The one item switched off here, which agrees with the 2 active out of 3 written in the count
    // and the status below.
    backup.enabled = false;
    StartupItem helper;
    helper.name = QStringLiteral("Helper");
    helper.source = QStringLiteral("LaunchAgent (Système)");
    helper.path = QStringLiteral("/Library/LaunchAgents/com.example.helper.plist");
    startup.startupItems = {syncer, backup, helper};
    startup.startupItemsEnabled = 2;
    startup.startupStatus = QStringLiteral("3 élément(s) détecté(s), 2 actif(s)");
    startup.startupAverageText = QStringLiteral("1.50s (2 relevés/7j)");
    // Indexes into a list that must already hold three checks. The test calls seed only after the
    // first refresh has filled in their states.
    startup.permissionChecks[0].state = PermissionState::granted;
    startup.permissionChecks[1].state = PermissionState::granted;
    startup.permissionChecks[2].state = PermissionState::required;
    RecordTestAccess::markChanged(record, StateArea::apps | StateArea::startup);
}

class AppsSectionScreenshots : public WindowFixture {};

TEST_F(AppsSectionScreenshots, RenderTheThreeSectionsWithFixtureData) {
    window.resize(1280, 900);
    window.show();
    // The window's first refreshes would replace the fixture: they run to their end first.
    ASSERT_TRUE(waitUntil([&] {
        return !record.apps().isLoadingInstalledApps && !record.startup().isLoadingStartupItems &&
               record.startup().permissionChecks[0].state != PermissionState::unknown;
    }));
    seed(record);
    deliverChanges(record);

    for (const auto& [section, name] : {std::pair{SidebarSection::uninstaller, "apps-uninstaller"},
                                        std::pair{SidebarSection::startup, "apps-startup"},
                                        std::pair{SidebarSection::permissions, "apps-permissions"}}) {
        // Selecting a section changes the record, and the delivery after it brings the window up
        // to date before the grab.
        record.selectSection(section);
        deliverChanges(record);
        const QImage image = window.grab().toImage();
        // A grab is measured in device pixels, so this equality also needs a pixel ratio of 1.
        EXPECT_EQ(image.size(), QSize(1280, 900));
        EXPECT_TRUE(saveScreenshot(image, QString::fromLatin1(name)));
    }
}

} // namespace
