#include "app/DriveNoiseRecording.h"
#include "app/RetroSoundPlayer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

// The recording among the resources is our generator's output; set TIDEWRIGHT_WRITE_DRIVE_NOISE to a path to
// write it again after changing the generator.
TEST(DriveNoiseRecording, ResourceIsTheGeneratorsOutput) {
    const std::vector<float> generated =
        DriveNoiseRecording::generate(RetroSoundSynth::seededDraw(DriveNoiseRecording::generatorSeed));
    const QString target = qEnvironmentVariable("TIDEWRIGHT_WRITE_DRIVE_NOISE");
    if (!target.isEmpty()) {
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(DriveNoiseRecording::encodeWav(generated));
    }
    ASSERT_EQ(generated.size(), 44100u);

    QFile file(RetroSoundPlayer::locateDriveNoise());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto stored = DriveNoiseRecording::decodeWav(file.readAll());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), generated.size());
    double peak = 0;
    for (std::size_t i = 0; i < generated.size(); ++i) {
        ASSERT_NEAR((*stored)[i], generated[i], 2.0 / 32767) << i; // 16-bit rounding
        peak = std::max(peak, double(std::abs(generated[i])));
    }
    EXPECT_NEAR(peak, 0.8, 1e-6);
}

TEST(DriveNoiseRecording, DecodesOtherWaveLayoutsToMonoFloat) {
    // A stereo 22,050 Hz recording comes out mono at 44,100 Hz.
    QByteArray wav("RIFF");
    auto put = [&wav](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((value >> (8 * i)) & 0xff));
    };
    const int frames = 2205;
    put(36 + frames * 4, 4);
    wav.append("WAVEfmt ");
    put(16, 4), put(1, 2), put(2, 2), put(22050, 4), put(22050 * 4, 4), put(4, 2), put(16, 2);
    wav.append("data");
    put(frames * 4, 4);
    for (int i = 0; i < frames; ++i)
        put(quint16(qint16(16384)), 2), put(quint16(qint16(16384)), 2);
    const auto decoded = DriveNoiseRecording::decodeWav(wav);
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(double(decoded->size()), 4410.0, 8.0);
    EXPECT_NEAR((*decoded)[1000], 0.5, 0.01);

    EXPECT_FALSE(DriveNoiseRecording::decodeWav(QByteArray()));
    EXPECT_FALSE(DriveNoiseRecording::decodeWav(wav.left(30)));
    EXPECT_FALSE(DriveNoiseRecording::decodeWav(QByteArray("ID3\x03 an mp3 is not read")));
}
