#include "FakeAudioOutput.h"
#include "support/TestPlatform.h"

#include "app/ContentView.h"
#include "app/RetroSoundPlayer.h"

#include <gtest/gtest.h>

TEST(SoundSwitch, TogglesTheStoredFlagLogsAndPlaysOnlyWhenSwitchedOn) {
    TestPlatform test;
    ContentView record(test.platform());
    // The shared player keeps the first output it starts for the rest of the process.
    static FakeAudioOutput* const output = [] {
        auto fake = std::make_unique<FakeAudioOutput>();
        FakeAudioOutput* kept = fake.get();
        EXPECT_TRUE(RetroSoundPlayer::shared().setOutput(std::move(fake)));
        return kept;
    }();
    RetroSoundPlayer& player = RetroSoundPlayer::shared();
    player.appDidResignActive();
    player.setDefaults(test.defaults);
    player.setActivityCheck([] { return true; });

    EXPECT_EQ(record.soundSwitchLabel(), QStringLiteral("[X] SON 80s"));
    record.toggleSoundMuted();
    EXPECT_TRUE(record.soundMuted());
    EXPECT_EQ(test.defaults->entries.value(QStringLiteral("retro.soundMuted")).toBool(), true);
    EXPECT_TRUE(record.systemLogs().first().endsWith(QStringLiteral("] SON 80s: OFF")));
    EXPECT_EQ(player.pendingSampleCount(), 0) << "switching off plays nothing";
    EXPECT_EQ(record.soundSwitchLabel(), QStringLiteral("[ ] SON 80s"));

    record.toggleSoundMuted();
    EXPECT_FALSE(record.soundMuted());
    EXPECT_EQ(test.defaults->entries.value(QStringLiteral("retro.soundMuted")).toBool(), false);
    EXPECT_TRUE(record.systemLogs().first().endsWith(QStringLiteral("] SON 80s: ON")));
    EXPECT_EQ(record.systemLogs().size(), 2);
    EXPECT_EQ(output->pull(3969), RetroSoundPlayer::samples(RetroSound::switchOn));
}
