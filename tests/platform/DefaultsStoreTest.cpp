#include "platform/DefaultsStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SettingsFile : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Tidewright.ini")); }
};

} // namespace

TEST_F(SettingsFile, AbsentKeysReadTheirDefaultAndReadingWritesNothing) {
    SettingsDefaultsStore store(path());
    EXPECT_EQ(store.stringValue(QStringLiteral("control.theme"), QStringLiteral("green")), QStringLiteral("green"));
    EXPECT_TRUE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), true));
    EXPECT_EQ(store.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 120);
    EXPECT_FALSE(store.contains(QStringLiteral("control.theme")));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsFile, ValuesSurviveAReopenWithTheirKinds) {
    const QString pending = QStringLiteral(R"([{"name":"wget, curl","currentVersion":"1.0","latestVersion":"1.1",)"
                                           R"("platform":"Homebrew"}])");
    {
        SettingsDefaultsStore store(path());
        store.setValue(QStringLiteral("menuBar.pendingUpdatesJSON"), pending);
        store.setValue(QStringLiteral("startup.scanHistory.v1"), QStringLiteral("[]"));
        store.setValue(QStringLiteral("settings.showMenuBarIcon"), false);
        store.setValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), qint64(45));
        store.setValue(QStringLiteral("control.theme"), QStringLiteral("Red"));
    }
    SettingsDefaultsStore reopened(path());
    EXPECT_EQ(reopened.stringValue(QStringLiteral("menuBar.pendingUpdatesJSON"), QString()), pending);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("startup.scanHistory.v1"), QString()), QStringLiteral("[]"));
    EXPECT_FALSE(reopened.boolValue(QStringLiteral("settings.showMenuBarIcon"), true));
    EXPECT_EQ(reopened.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 45);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("control.theme"), QStringLiteral("green")), QStringLiteral("Red"));
}

TEST_F(SettingsFile, HandEditedGarbageFallsBackToTheDefault) {
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nsettings.showMenuBarIcon=peut-etre\nsettings.autoUpdateScanIntervalMinutes=vite\n");
    }
    SettingsDefaultsStore store(path());
    EXPECT_TRUE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), true));
    EXPECT_FALSE(store.boolValue(QStringLiteral("settings.showMenuBarIcon"), false));
    EXPECT_EQ(store.integerValue(QStringLiteral("settings.autoUpdateScanIntervalMinutes"), 120), 120);
}
