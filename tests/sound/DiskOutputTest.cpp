// The real output path: SDL's disk driver writes the stream the player renders to a file. It runs in a child
// process of this test binary so SDL starts with that driver whatever this process did, and so a stuck audio
// stack ends at the deadline instead of hanging the suite.
#include "support/TestPlatform.h"

#include "app/RetroSoundPlayer.h"
#include "platform/SdlAudioOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <SDL.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace {
const char* childMarker = "TIDEWRIGHT_DISK_OUTPUT_CHILD";

bool diskDriverBuiltIn() {
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        if (std::strcmp(SDL_GetAudioDriver(i), "disk") == 0)
            return true;
    return false;
}
} // namespace

// Run by the parent test only: a driver that does not exist first, then the disk driver on the same output.
TEST(DiskOutputChild, DISABLED_PlaysThroughSdl) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty(childMarker));
    auto defaults = std::make_shared<MemoryDefaultsStore>();
    RetroSoundPlayer player(std::make_unique<SdlAudioOutput>());
    player.setDefaults(defaults);
    player.setActivityCheck([] { return true; });

    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    player.play(RetroSound::blip);
    ASSERT_FALSE(player.isStarted()) << "no device: the sound is lost, nothing else happens";
    ASSERT_EQ(player.pendingSampleCount(), 0);

    qputenv("SDL_AUDIODRIVER", "disk");
    player.play(RetroSound::blip);
    player.play(RetroSound::navigate);
    ASSERT_TRUE(player.isStarted()) << SDL_GetError();
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        ASSERT_EQ(action.sa_handler, SIG_DFL) << "the audio output took over signal " << signal;
    }
    ASSERT_TRUE(waitUntil([&] { return player.pendingSampleCount() == 0; }));
    QThread::msleep(60); // let the driver write the block that held the last samples
}

TEST(DiskOutput, TheRenderedStreamReachesTheDriver) {
    if (!diskDriverBuiltIn())
        GTEST_SKIP() << "this SDL has no disk driver";
    QTemporaryDir dir;
    const QString stream = dir.filePath(QStringLiteral("stream.f32"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), stream);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DiskOutputChild.*"),
                                                          QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(5000));
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished(2000);
        FAIL() << "the child did not finish";
    }
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    QFile file(stream);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size() % int(sizeof(float)), 0);
    std::vector<float> written(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(written.data(), bytes.constData(), std::size_t(bytes.size()));

    std::vector<float> expected = RetroSoundPlayer::samples(RetroSound::blip);
    const std::vector<float> second = RetroSoundPlayer::samples(RetroSound::navigate);
    expected.insert(expected.end(), second.begin(), second.end());
    // A block of silence may come before the first sound: the output starts just before the sound is queued.
    // The blip's first sample is 0 (its attack), so look for its second.
    auto first = std::find_if(written.begin(), written.end(), [](float sample) { return sample != 0.0f; });
    ASSERT_NE(first, written.end()) << "the stream is all silence";
    const std::size_t start = std::size_t(first - written.begin()) - 1;
    ASSERT_GE(written.size(), start + expected.size());
    EXPECT_LE(written.size(), std::size_t(10 * 44100)) << "the driver wrote far more than the run lasted";
    EXPECT_EQ(std::vector<float>(written.begin() + std::ptrdiff_t(start),
                                 written.begin() + std::ptrdiff_t(start + expected.size())),
              expected);
}
