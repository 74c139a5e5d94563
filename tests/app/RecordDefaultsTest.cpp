#include "app/ContentView.h"
#include "support/TestPlatform.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RecordDefaults, AFreshAccountReadsTheDefaultsWithoutWritingThem) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    EXPECT_EQ(record.selectedThemeRaw(), QStringLiteral("green"));
    EXPECT_EQ(record.startupScanHistoryRaw(), QStringLiteral("[]"));
    EXPECT_FALSE(record.launchAtLogin());
    EXPECT_FALSE(record.hideDockIcon());
    EXPECT_TRUE(record.showMenuBarIcon());
    EXPECT_FALSE(record.autoUpdateScanEnabled());
    EXPECT_EQ(record.autoUpdateScanIntervalMinutes(), 120);
    EXPECT_FALSE(record.useChatGPTForEliza());
    EXPECT_EQ(record.openAIModel(), QStringLiteral("gpt-4o-mini"));
    EXPECT_TRUE(record.retroNotificationsEnabled());
    EXPECT_EQ(record.menuBarPendingUpdatesJSON(), QStringLiteral("[]"));
    EXPECT_EQ(record.malwareSignaturesJSON(), QString());
    EXPECT_FALSE(record.soundMuted());
    EXPECT_TRUE(fakes.defaults->entries.isEmpty());
}

TEST(RecordDefaults, InitialViewStateMatchesAFirstLaunch) {
    TestPlatform fakes;
    ContentView record(fakes.platform());
    EXPECT_EQ(record.selectedSection(), SidebarSection::dashboard);
    EXPECT_EQ(record.cliHistory, QStringList{QStringLiteral("CLI prête. Tape `help`.")});
    EXPECT_EQ(record.lastErrorText, QStringLiteral("Aucune"));
    EXPECT_EQ(record.healthScore, 72);
    EXPECT_EQ(record.cleaningSelectedKinds.size(), 7u);
    EXPECT_FALSE(record.cleaningSelectedKinds.contains(CleaningTargetKind::xcodeArchives));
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
        record.setAutoUpdateScanIntervalMinutes(45);
        record.setSoundMuted(true);
        record.setShowMenuBarIcon(false);
        platform.defaults->setValue(QStringLiteral("settings.launchAtLogin"), QStringLiteral("peut-être"));
        platform.defaults->setValue(QStringLiteral("settings.openai.model"), QStringLiteral("gpt-x"));
    }
    auto platform = TestPlatform{}.platform();
    platform.defaults = std::make_shared<SettingsDefaultsStore>(path);
    platform.defaults->setValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), QStringLiteral("12abc"));
    ContentView record(platform);
    EXPECT_EQ(record.selectedThemeRaw(), QStringLiteral("cyan"));
    EXPECT_TRUE(record.soundMuted());
    EXPECT_FALSE(record.showMenuBarIcon());
    EXPECT_FALSE(record.launchAtLogin());
    EXPECT_EQ(record.autoUpdateScanIntervalMinutes(), 120);
    EXPECT_EQ(record.openAIModel(), QStringLiteral("gpt-x"));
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
