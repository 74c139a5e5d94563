/*
 * Follows the main record from its first appearance to its disappearance, including what it tells
 * the user when the settings file cannot be read or saved. Appearing does its first steps at once
 * and announces the boot a little later through the event loop, so the tests wait for the SYSTEM
 * PRÊT line before reading the log. The tests about the settings file replace the fake defaults
 * with a real store on a temporary path; that file has to be in place before the store is built.
 * The others set state directly through RecordTestAccess.
 */
#include "app/ContentView.h"
#include "app/MenuBarStatusController.h"
#include "platform/SettingsText.h"
#include "support/RecordTestAccess.h"
#include "support/TestPlatform.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
    EXPECT_FALSE(record.menuBar().isVisible());
    // The stored list is loaded at appearance even though the icon is hidden, so it is ready
    // should the icon be shown.
    ASSERT_EQ(record.menuBar().pendingUpdates().size(), 1);
    EXPECT_EQ(record.menuBar().pendingUpdates().first().name, QStringLiteral("wget"));
    // Still empty right after the call, which shows that the boot line comes later and not as part
    // of handleAppear.
    EXPECT_TRUE(record.systemLogs().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return !record.systemLogs().isEmpty(); }));
    EXPECT_TRUE(record.systemLogs().last().endsWith(QStringLiteral("] SYSTEM PRÊT")));
    EXPECT_TRUE(record.hasKeyMonitor());

    // A second appearance reruns the idempotent steps but does not announce the boot again.
    record.handleAppear();
    QEventLoop loop;
    // Keeps the event loop running for 450 ms, so that a second announcement would have time to
    // arrive and be counted.
    QTimer::singleShot(450, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(record.systemLogs().filter(QStringLiteral("SYSTEM PRÊT")).size(), 1);

    // Disappearing takes away the key monitor that appearing had installed.
    record.handleDisappear();
    EXPECT_FALSE(record.hasKeyMonitor());
    EXPECT_FALSE(record.autoUpdateScanTask());
}

TEST(Lifecycle, SelectingASectionResetsTheClusterMapOnlyWhenEnteringStorage) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    RecordTestAccess::storage(record).storageClusterProgress = 0.7;
    record.selectSection(SidebarSection::storage);
    EXPECT_EQ(record.selectedSection(), SidebarSection::storage);
    EXPECT_EQ(record.storage().storageClusterProgress, 0.0);
    // Storage is already the selected section here, so choosing it again must leave the 0.4 alone,
    // whereas arriving from another section set 0.7 back to 0.
    RecordTestAccess::storage(record).storageClusterProgress = 0.4;
    record.selectSection(SidebarSection::storage);
    EXPECT_EQ(record.storage().storageClusterProgress, 0.4);

    // The marker is ">" for the selected row and a single space for another, so the titles stay
    // aligned.
    const auto [marker, title] = record.sidebarRowTexts(SidebarSection::storage);
    EXPECT_EQ(marker, QStringLiteral(">"));
    EXPECT_EQ(title, QStringLiteral("STOCKAGE"));
    EXPECT_EQ(record.sidebarRowTexts(SidebarSection::options).first, QStringLiteral(" "));
}

TEST(Lifecycle, BackgroundCountMergesCleaningAndResidualScans) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    RecordTestAccess::cleaning(record).isScanningCleaning = true;
    RecordTestAccess::cleaning(record).isCleaningNow = true;
    // Three ids, to show that the count does not grow with the number of apps being looked at.
    RecordTestAccess::apps(record).loadingFilesForAppIDs = {QUuid::createUuid(), QUuid::createUuid(),
                                                            QUuid::createUuid()};
    RecordTestAccess::apps(record).isUninstallingSelection = true;
    // The two cleaning flags, the three ids and the uninstall flag make 2 together, not one for
    // each entry.
    EXPECT_EQ(record.activeBackgroundTaskCount(), 2);
    // The six flags set from here on bring the count from 2 to 8.
    RecordTestAccess::updates(record).isCheckingUpdates = RecordTestAccess::apps(record).isLoadingInstalledApps =
        RecordTestAccess::startup(record).isLoadingStartupItems = true;
    RecordTestAccess::storage(record).isScanningStorage = RecordTestAccess::deepSearch(record).isScanningMalware =
        RecordTestAccess::apps(record).isBatchResidualScanRunning = true;
    EXPECT_EQ(record.activeBackgroundTaskCount(), 8);
}

TEST(Sections, RawValuesAreExactAndTitlesComeFromTheStringTable) {
    EXPECT_EQ(SidebarSections::fromRawValue(QStringLiteral("malware")), SidebarSection::malware);
    // The lookup is case-sensitive, and an unknown or empty name gives no section, so the caller
    // has to choose its own fallback.
    EXPECT_FALSE(SidebarSections::fromRawValue(QStringLiteral("Malware")).has_value());
    EXPECT_FALSE(SidebarSections::fromRawValue(QString()).has_value());
    EXPECT_EQ(SidebarSections::title(SidebarSection::dashboard), QStringLiteral("Cockpit"));
}

TEST(Lifecycle, TheFirstStartAnnouncesTheBootThoughTheRefreshesLoggedFirst) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    record.handleAppear();
    // The refreshes write to the log before the delayed boot runs. An empty log can therefore not
    // serve as the sign that the boot is still to be announced.
    record.startInitialRefreshes(); // as the window does on its first showing
    EXPECT_FALSE(record.systemLogs().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !record.systemLogs().filter(QStringLiteral("SYSTEM PRÊT")).isEmpty(); }));
    EXPECT_TRUE(fakes.sound->played.contains(RetroSound::boot));
    record.handleDisappear();
}

TEST(Lifecycle, ASettingsFileTooLargeToReadIsSetAsideAtLaunchAndTheLogSaysSo) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Tidewright.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\ncontrol.theme=Red\n");
        // Growing the file to 17 MiB leaves its valid first lines in place, so it is the size
        // alone that makes it unreadable. The surrounding block closes the file before the store
        // opens it.
        ASSERT_TRUE(file.resize(17 * 1024 * 1024));
    }
    TestPlatform fakes;
    Platform platform = fakes.platform();
    platform.defaults = std::make_shared<SettingsDefaultsStore>(path);
    ContentView record(platform);

    record.handleAppear();
    ASSERT_TRUE(waitUntil([&] { return !record.systemLogs().filter(QStringLiteral("SYSTEM PRÊT")).isEmpty(); }));
    const QStringList notes = record.systemLogs().filter(QStringLiteral("RÉGLAGES"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().contains(path + QStringLiteral(".illisible")));
    // The full size under the new name shows that the file was moved whole, not cut or started
    // afresh.
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".illisible")).size(), 17 * 1024 * 1024);
}

// A file name so long that no name to set the unreadable file aside under can exist, whoever runs the test.
TEST(Lifecycle, SettingsThatCannotBeSavedAreToldInTheLogAndTheOptionsStatus) {
    QTemporaryDir folder;
    // The name is 254 characters long and fits the usual limit of 255. Adding ".illisible" would
    // make it 264, so the file cannot be set aside.
    const QString path = folder.filePath(QString(250, QLatin1Char('t')) + QStringLiteral(".ini"));
    // Called twice: before the store is built, and again after the file was removed, to make
    // saving fail a second time. A failed ASSERT in it leaves the lambda, not the test.
    const auto makeUnreadable = [&path] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(17 * 1024 * 1024));
    };
    makeUnreadable();
    TestPlatform fakes;
    Platform platform = fakes.platform();
    platform.defaults = std::make_shared<SettingsDefaultsStore>(path);
    ContentView record(platform);
    const QString unsaved = QStringLiteral("Réglages non enregistrés : fichier de réglages inaccessible");
    const auto notes = [&record] { return record.systemLogs().filter(QStringLiteral("RÉGLAGES")); };

    record.handleAppear();
    ASSERT_TRUE(waitUntil([&] { return !record.systemLogs().filter(QStringLiteral("SYSTEM PRÊT")).isEmpty(); }));
    ASSERT_EQ(notes().size(), 1);
    // The line ends right after the path; the case of a file grown too large adds its reason
    // there.
    EXPECT_TRUE(notes().first().endsWith(QStringLiteral("RÉGLAGES: modifications non enregistrées (") + path + ')'));
    EXPECT_EQ(record.settingsState().settingsStatus, unsaved);
    // A file that can be neither read nor set aside is left as it is, not overwritten with the new
    // settings.
    EXPECT_EQ(QFileInfo(path).size(), 17 * 1024 * 1024);

    // Saving works again once the file is gone; when it breaks again, the row's own status gives way to the news.
    ASSERT_TRUE(QFile::remove(path));
    // With the file gone this change can be saved, which ends the first failure. Without a success
    // in between, the next failure would not be a new event to report.
    record.toggleElizaChatGPT();
    makeUnreadable();
    record.toggleElizaChatGPT();
    // The toggle writes its own status first and the failed save is reported afterwards, so the
    // first text is checked at once and the second is waited for.
    EXPECT_TRUE(record.settingsState().settingsStatus.startsWith(QStringLiteral("ELIZA ")));
    ASSERT_TRUE(waitUntil([&] { return record.settingsState().settingsStatus == unsaved; }));
    // One line for each of the two failures.
    EXPECT_EQ(notes().size(), 2);
    record.handleDisappear();
}

// A settings file a few bytes under the size a start reads: the first setting written at appearance would take it
// past, so the file stays as it was and the log and the options status say why.
TEST(Lifecycle, SettingsThatWouldMakeTheFileTooLargeToReadAreToldAndTheFileKept) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Tidewright.ini"));
    QByteArray text = "[General]\ncontrol.theme=Red\n; ";
    // The size on the right is taken before the text grows, so the result is maximumBytes - 5 plus
    // the newline, four bytes under the limit. The filling follows "; ", which makes it a comment
    // in the INI text and not a setting.
    text += QByteArray(SettingsText::maximumBytes - text.size() - 5, 'x') + '\n';
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The write is checked in full, because a shorter file would leave room for the new
        // setting and the case would not arise.
        ASSERT_EQ(file.write(text), text.size());
    }
    TestPlatform fakes;
    Platform platform = fakes.platform();
    platform.defaults = std::make_shared<SettingsDefaultsStore>(path);
    ContentView record(platform);
    const auto notes = [&record] { return record.systemLogs().filter(QStringLiteral("RÉGLAGES")); };

    record.handleAppear();
    ASSERT_TRUE(waitUntil([&] { return !record.systemLogs().filter(QStringLiteral("SYSTEM PRÊT")).isEmpty(); }));
    ASSERT_EQ(notes().size(), 1);
    // The ending after the path tells this case from the one where the file cannot be reached; the
    // options status differs in the same way.
    EXPECT_TRUE(notes().first().endsWith(QStringLiteral("RÉGLAGES: modifications non enregistrées (") + path +
                                         QStringLiteral("), fichier de réglages trop volumineux")));
    EXPECT_EQ(record.settingsState().settingsStatus,
              QStringLiteral("Réglages non enregistrés : fichier de réglages trop volumineux"));
    record.handleDisappear();
    // Read after the record has disappeared, so a write made on the way out would be noticed as
    // well.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A plain true-or-false check, so that a mismatch does not print the whole of a very large
    // file.
    EXPECT_TRUE(file.readAll() == text);
}
