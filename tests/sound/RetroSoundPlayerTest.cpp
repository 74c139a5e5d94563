#include "FakeAudioOutput.h"
#include "support/TestPlatform.h"

#include "app/DriveNoiseRecording.h"
#include "app/RetroSoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <thread>

namespace {

class RetroSoundPlayerTest : public testing::Test {
protected:
    RetroSoundPlayerTest() : player(makeOutput()) {
        player.setDefaults(defaults);
        player.setActivityCheck([this] { return active; });
    }

    std::unique_ptr<AudioOutput> makeOutput() {
        auto fake = std::make_unique<FakeAudioOutput>();
        output = fake.get();
        return fake;
    }

    void mute(bool muted) { defaults->setValue(QStringLiteral("retro.soundMuted"), muted); }

    std::shared_ptr<MemoryDefaultsStore> defaults = std::make_shared<MemoryDefaultsStore>();
    bool active = true;
    FakeAudioOutput* output = nullptr;
    RetroSoundPlayer player;
};

std::vector<float> recording() {
    QFile file(RetroSoundPlayer::locateDriveNoise());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the recording is among the resources";
    return DriveNoiseRecording::decodeWav(file.readAll()).value_or(std::vector<float>{});
}

} // namespace

TEST_F(RetroSoundPlayerTest, EffectsPlayOneAfterAnotherThenSilence) {
    player.play(RetroSound::blip);
    player.play(RetroSound::navigate);
    EXPECT_TRUE(player.isStarted());
    EXPECT_EQ(output->startCalls, 1);
    std::vector<float> expected = RetroSoundPlayer::samples(RetroSound::blip);
    const std::vector<float> second = RetroSoundPlayer::samples(RetroSound::navigate);
    expected.insert(expected.end(), second.begin(), second.end());
    ASSERT_EQ(player.pendingSampleCount(), qsizetype(expected.size()));

    // Pulled in uneven slices, the last one longer than what is left.
    std::vector<float> heard;
    for (int slice : {1000, 5000, 1024}) {
        const std::vector<float> frames = output->pull(slice);
        heard.insert(heard.end(), frames.begin(), frames.end());
    }
    ASSERT_EQ(heard.size(), 7024u);
    EXPECT_EQ(std::vector<float>(heard.begin(), heard.begin() + 6174), expected);
    EXPECT_EQ(std::vector<float>(heard.begin() + 6174, heard.end()), std::vector<float>(850, 0.0f));
    EXPECT_EQ(player.pendingSampleCount(), 0);
    EXPECT_EQ(output->pull(512), std::vector<float>(512, 0.0f)) << "an empty queue renders zeros";
}

TEST_F(RetroSoundPlayerTest, TheOutputRestsWhileNothingIsQueued) {
    player.play(RetroSound::blip);
    const auto blip = RetroSoundPlayer::samples(RetroSound::blip);
    output->pull(int(blip.size()) - 10);
    QCoreApplication::processEvents();
    EXPECT_FALSE(output->paused) << "ten frames are still to play";
    output->pull(1024); // the end of the effect, then silence
    EXPECT_FALSE(output->paused) << "paused from the main thread, not from inside the output's callback";
    QCoreApplication::processEvents();
    EXPECT_TRUE(output->paused);
    EXPECT_TRUE(player.isOutputPaused());

    // A new sound wakes it at once.
    player.play(RetroSound::navigate);
    EXPECT_FALSE(output->paused);
    output->pull(int(RetroSoundPlayer::samples(RetroSound::navigate).size())); // drained: a pause is asked for
    player.play(RetroSound::blip);
    QCoreApplication::processEvents(); // the request finds a sound queued and leaves the output running
    EXPECT_FALSE(output->paused);
    EXPECT_EQ(output->pull(int(blip.size())), blip);
}

TEST_F(RetroSoundPlayerTest, MutedOrInactiveNothingPlaysAndNothingStarts) {
    mute(true);
    for (RetroSound sound : {RetroSound::blip, RetroSound::driveSeek})
        player.play(sound);
    EXPECT_FALSE(player.isStarted()) << "a program launched muted starts no output";
    EXPECT_EQ(player.pendingSampleCount(), 0);
    EXPECT_EQ(player.driveScratchPlayerCount(), 0);

    mute(false);
    active = false;
    player.play(RetroSound::blip);
    player.play(RetroSound::driveSeek);
    EXPECT_FALSE(player.isStarted());
    EXPECT_EQ(player.pendingSampleCount(), 0);

    active = true;
    player.play(RetroSound::blip);
    EXPECT_TRUE(player.isStarted());
    EXPECT_EQ(player.pendingSampleCount(), 1764) << "coming back replays nothing";
}

TEST_F(RetroSoundPlayerTest, MutingStopsOnlyNewSounds) {
    player.play(RetroSound::blip);
    player.play(RetroSound::driveSeek);
    mute(true);
    player.play(RetroSound::navigate);
    EXPECT_EQ(player.pendingSampleCount(), 1764);
    EXPECT_EQ(player.driveScratchPlayerCount(), 1);
}

TEST_F(RetroSoundPlayerTest, QueueBeyondThreeSecondsIsDroppedBeforeTheNewEffect) {
    // Seven 19,845-sample effects, then pull the queue down to the level under test.
    for (qsizetype level : {RetroSoundPlayer::queueLimit, RetroSoundPlayer::queueLimit + 1}) {
        SCOPED_TRACE(level);
        player.appDidResignActive();
        for (int i = 0; i < 7; ++i)
            player.play(RetroSound::powerDown);
        output->pull(int(7 * 19845 - level));
        ASSERT_EQ(player.pendingSampleCount(), level);
        player.play(RetroSound::blip);
        if (level == RetroSoundPlayer::queueLimit) {
            EXPECT_EQ(player.pendingSampleCount(), level + 1764);
        } else {
            EXPECT_EQ(player.pendingSampleCount(), 1764);
            EXPECT_EQ(output->pull(1764), RetroSoundPlayer::samples(RetroSound::blip));
        }
    }
}

TEST_F(RetroSoundPlayerTest, LosingTheFocusDropsTheQueueAndTheDiskNoise) {
    player.play(RetroSound::denied);
    player.play(RetroSound::driveSeek);
    output->pull(3000);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(player.pendingSampleCount(), 0);
    EXPECT_EQ(player.driveScratchPlayerCount(), 0);
    EXPECT_EQ(output->pull(256), std::vector<float>(256, 0.0f)) << "a half-played effect ends there";
}

TEST_F(RetroSoundPlayerTest, FailedStartLosesTheSoundAndTheRetryReusesTheOutput) {
    output->startSucceeds = false;
    player.play(RetroSound::blip);
    EXPECT_FALSE(player.isStarted());
    EXPECT_EQ(player.pendingSampleCount(), 0) << "nothing stale waits for a later start";
    player.play(RetroSound::driveSeek);
    EXPECT_EQ(player.driveScratchPlayerCount(), 0);
    EXPECT_EQ(output->startCalls, 2);

    output->startSucceeds = true;
    player.play(RetroSound::navigate);
    EXPECT_TRUE(player.isStarted());
    EXPECT_EQ(output->startCalls, 3) << "one output, started again";
    EXPECT_EQ(player.pendingSampleCount(), 4410);
    EXPECT_FALSE(player.setOutput(std::make_unique<FakeAudioOutput>())) << "a running output is never replaced";
    player.play(RetroSound::blip);
    EXPECT_EQ(output->startCalls, 3);
}

TEST_F(RetroSoundPlayerTest, DiskNoiseRecordingOverlapsAtMostThreeTimesOnTopOfTheQueue) {
    const std::vector<float> noise = recording();
    ASSERT_GT(noise.size(), 1000u);
    player.play(RetroSound::driveSeek);
    EXPECT_EQ(player.pendingSampleCount(), 0) << "the recording replaces the synthesized chatter";
    EXPECT_EQ(player.driveScratchPlayerCount(), 1);
    for (int i = 0; i < 2; ++i) {
        output->pull(100);
        player.play(RetroSound::driveSeek);
    }
    EXPECT_EQ(player.driveScratchPlayerCount(), 3);
    output->pull(100);
    player.play(RetroSound::driveSeek); // the fourth drops the oldest, 300 samples in
    EXPECT_EQ(player.driveScratchPlayerCount(), 3);

    player.play(RetroSound::blip);
    const float heard = output->pull(1)[0];
    const float expected = RetroSoundPlayer::samples(RetroSound::blip)[0] +
                           RetroSoundPlayer::driveNoiseVolume * (noise[200] + noise[100] + noise[0]);
    EXPECT_NEAR(heard, expected, 1e-6);

    // Voices that played to their end make room without dropping anyone.
    output->pull(int(noise.size()));
    EXPECT_EQ(player.driveScratchPlayerCount(), 0);
}

TEST_F(RetroSoundPlayerTest, MissingOrBrokenRecordingFallsBackToTheSynthesizedChatter) {
    const QString broken =
        QDir::temp().filePath(QStringLiteral("tidewright-broken-%1.wav").arg(qApp->applicationPid()));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF not really a wave file");
    file.close();
    // A well-formed recording, but larger than any disk noise should be: it is not read.
    const QString huge = QDir::temp().filePath(QStringLiteral("tidewright-huge-%1.wav").arg(qApp->applicationPid()));
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    hugeFile.write(DriveNoiseRecording::encodeWav(std::vector<float>(DriveNoiseRecording::maxFileBytes / 2, 0.1f)));
    hugeFile.close();
    ASSERT_GT(QFileInfo(huge).size(), DriveNoiseRecording::maxFileBytes);
    for (const QString& path : {QStringLiteral("/nonexistent/tidewright/noise.wav"), broken, huge}) {
        player.appDidResignActive();
        player.setDriveNoisePath(path);
        player.play(RetroSound::driveSeek);
        EXPECT_EQ(player.pendingSampleCount(), 2291) << path.toStdString();
        EXPECT_EQ(player.driveScratchPlayerCount(), 0);
    }
    QFile::remove(broken);
    QFile::remove(huge);
}

TEST_F(RetroSoundPlayerTest, RequestsFromOtherThreadsAreHandedToTheMainThread) {
    std::thread caller([this] { player.play(RetroSound::blip); });
    caller.join();
    EXPECT_EQ(player.pendingSampleCount(), 0);
    EXPECT_TRUE(waitUntil([this] { return player.pendingSampleCount() == 1764; }));
}

TEST(SoundPlayerDefaults, ReadsTheSwitchTheApplicationStores) {
    // Without a store handed over, the player reads the same settings file the application writes.
    auto fake = std::make_unique<FakeAudioOutput>();
    RetroSoundPlayer player(std::move(fake));
    player.setActivityCheck([] { return true; });
    SettingsDefaultsStore application;
    application.setValue(QStringLiteral("retro.soundMuted"), true);
    player.play(RetroSound::blip);
    EXPECT_EQ(player.pendingSampleCount(), 0);
    application.setValue(QStringLiteral("retro.soundMuted"), false);
    player.play(RetroSound::blip);
    EXPECT_EQ(player.pendingSampleCount(), 1764);
    application.remove(QStringLiteral("retro.soundMuted"));
}
