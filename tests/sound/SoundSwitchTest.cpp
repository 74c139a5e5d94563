#include "support/TestPlatform.h"

#include "app/ContentView.h"

#include <gtest/gtest.h>

TEST(SoundSwitch, TogglesTheStoredFlagLogsAndPlaysOnlyWhenSwitchedOn) {
    TestPlatform test;
    ContentView record(test.platform());

    EXPECT_EQ(record.soundSwitchLabel(), QStringLiteral("[X] SON 80s"));
    record.toggleSoundMuted();
    EXPECT_TRUE(record.soundMuted());
    EXPECT_EQ(test.defaults->entries.value(QStringLiteral("retro.soundMuted")).toBool(), true);
    EXPECT_TRUE(record.systemLogs().first().endsWith(QStringLiteral("] SON 80s: OFF")));
    EXPECT_TRUE(test.sound->takePlayed().isEmpty()) << "switching off plays nothing";
    EXPECT_EQ(record.soundSwitchLabel(), QStringLiteral("[ ] SON 80s"));

    record.toggleSoundMuted();
    EXPECT_FALSE(record.soundMuted());
    EXPECT_EQ(test.defaults->entries.value(QStringLiteral("retro.soundMuted")).toBool(), false);
    EXPECT_TRUE(record.systemLogs().first().endsWith(QStringLiteral("] SON 80s: ON")));
    EXPECT_EQ(record.systemLogs().size(), 2);
    EXPECT_EQ(test.sound->takePlayed(), QList<RetroSound>{RetroSound::switchOn});
}
