#include "app/ContentView.h"
#include "support/TestPlatform.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RecordDefaults, AFreshAccountReadsTheDefaultsWithoutWritingThem) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    EXPECT_EQ(record.selectedThemeRaw(), QStringLiteral("green"));
    EXPECT_EQ(record.setting(Settings::startupScanHistory), QStringLiteral("[]"));
    EXPECT_FALSE(record.setting(Settings::launchAtLogin));
    EXPECT_FALSE(record.setting(Settings::hideDockIcon));
    EXPECT_TRUE(record.setting(Settings::showMenuBarIcon));
    EXPECT_FALSE(record.setting(Settings::autoUpdateScanEnabled));
    EXPECT_EQ(record.setting(Settings::autoUpdateScanIntervalMinutes), 120);
    EXPECT_FALSE(record.setting(Settings::useChatGPTForEliza));
    EXPECT_EQ(record.setting(Settings::openAIModel), QStringLiteral("gpt-4o-mini"));
    EXPECT_TRUE(record.setting(Settings::retroNotificationsEnabled));
    EXPECT_EQ(record.setting(Settings::menuBarPendingUpdatesJSON), QStringLiteral("[]"));
    EXPECT_EQ(record.setting(Settings::malwareSignaturesJSON), QString());
    EXPECT_FALSE(record.soundMuted());
    EXPECT_TRUE(fakes.defaults->entries.isEmpty());
}

TEST(RecordDefaults, InitialViewStateMatchesAFirstLaunch) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    EXPECT_EQ(record.selectedSection(), SidebarSection::dashboard);
    EXPECT_EQ(record.console().cliHistory, QStringList{QStringLiteral("CLI prête. Tape `help`.")});
    EXPECT_EQ(record.shell().lastErrorText, QStringLiteral("Aucune"));
    EXPECT_EQ(record.telemetry().healthScore, 72);
    EXPECT_EQ(record.cleaning().cleaningSelectedKinds.size(), 7u);
    EXPECT_FALSE(record.cleaning().cleaningSelectedKinds.contains(CleaningTargetKind::xcodeArchives));
    EXPECT_EQ(record.activeBackgroundTaskCount(), 0);
    EXPECT_TRUE(record.systemLogs().isEmpty());
}

TEST(RecordDefaults, TheSettingsFileSurvivesARestartAndCorruptValuesFallBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tidewright.ini"));
    {
        auto platform = TestPlatform{}.platform();
        platform.defaults = std::make_shared<SettingsDefaultsStore>(path);
        ContentView record(platform);
        record.setSelectedThemeRaw(QStringLiteral("cyan"));
        record.setSetting(Settings::autoUpdateScanIntervalMinutes, 45);
        record.setSetting(Settings::soundMuted, true);
        record.setSetting(Settings::showMenuBarIcon, false);
        platform.defaults->setValue(QStringLiteral("settings.launchAtLogin"), QStringLiteral("peut-être"));
        platform.defaults->setValue(QStringLiteral("settings.openai.model"), QStringLiteral("gpt-x"));
    }
    auto platform = TestPlatform{}.platform();
    platform.defaults = std::make_shared<SettingsDefaultsStore>(path);
    platform.defaults->setValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), QStringLiteral("12abc"));
    ContentView record(platform);
    EXPECT_EQ(record.selectedThemeRaw(), QStringLiteral("cyan"));
    EXPECT_TRUE(record.soundMuted());
    EXPECT_FALSE(record.setting(Settings::showMenuBarIcon));
    EXPECT_FALSE(record.setting(Settings::launchAtLogin));
    EXPECT_EQ(record.setting(Settings::autoUpdateScanIntervalMinutes), 120);
    EXPECT_EQ(record.setting(Settings::openAIModel), QStringLiteral("gpt-x"));
}

TEST(RecordDefaults, ChangesAreCoalescedIntoOneSignalPerTurn) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    int signals = 0;
    QObject::connect(&record, &ContentView::changed, [&] { ++signals; });
    record.appendSystemLog(QStringLiteral("a"));
    record.appendSystemLog(QStringLiteral("b"));
    record.selectSection(SidebarSection::options);
    EXPECT_EQ(signals, 0);
    ASSERT_TRUE(waitUntil([&] { return signals > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(signals, 1);
}
