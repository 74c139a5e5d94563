#include "app/RetroSoundSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

using namespace RetroSoundSynth;

namespace {

constexpr double tolerance = 1e-6;

double peak(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double result = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        result = std::max(result, double(std::abs(samples[i])));
    return result;
}

// Checks that a square note at the given offset follows sin(2*pi*f*t): wherever the sine is clearly away from
// zero, the sample has its sign. Samples at exact period boundaries are not judged.
void expectSquareNote(const std::vector<float>& samples, std::size_t offset, int n, double frequency,
                      double amplitude) {
    ASSERT_LE(offset + std::size_t(n), samples.size());
    EXPECT_EQ(samples[offset], 0.0f) << "attack starts from 0 at " << offset;
    EXPECT_NEAR(std::abs(samples[offset + std::size_t(n) - 1]), amplitude / 441, tolerance);
    int judged = 0;
    for (int i = 176; i <= n - 441; ++i) {
        const double sine = std::sin(2 * std::numbers::pi * frequency * (i / sampleRate));
        const float sample = samples[offset + std::size_t(i)];
        EXPECT_NEAR(std::abs(sample), amplitude, tolerance) << "steady part at " << i;
        if (std::abs(sine) > 0.05) {
            ++judged;
            ASSERT_EQ(sample > 0, sine > 0) << frequency << " Hz, sample " << i << " of the note at " << offset;
        }
    }
    EXPECT_GT(judged, 0);
}

UniformDraw constantDraw(double value) {
    return [value](double, double) { return value; };
}

} // namespace

TEST(SampleCount, TruncatesTheDurationsTheEffectsUse) {
    const std::pair<double, int> cases[] = {
        {0.005, 220}, {0.013, 573}, {0.016, 705}, {0.018, 793},  {0.025, 1102}, {0.04, 1764},
        {0.05, 2205}, {0.06, 2646}, {0.07, 3087}, {0.075, 3307}, {0.1, 4410},   {0.12, 5292},
        {0.18, 7938}, {0.22, 9702}, {0.3, 13230}, {0.32, 14112}, {0.45, 19845},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(sampleCount(seconds), expected) << seconds;
}

TEST(Effects, LengthAndPeakOfEachOfTheSixteen) {
    struct Case {
        RetroSound sound;
        std::size_t length;
        double peak; // the largest magnitude the effect reaches (its amplitude), or its bound for random ones
        bool reachesPeak;
    };
    const Case cases[] = {
        {RetroSound::blip, 1764, 0.2, true},         {RetroSound::navigate, 4410, 0.22, true},
        {RetroSound::scanStart, 14112, 0.22, false}, {RetroSound::success, 13228, 0.22, true},
        {RetroSound::alarm, 18522, 0.25, true},      {RetroSound::error, 13230, 0.28, true},
        {RetroSound::confirm, 10584, 0.22, true},    {RetroSound::denied, 19404, 0.25, true},
        {RetroSound::diskSave, 15874, 0.22, true},   {RetroSound::boot, 17640, 0.22, true},
        {RetroSound::powerDown, 19845, 0.22, true},  {RetroSound::shred, 19845, 0.3, false},
        {RetroSound::alert, 9702, 0.22, true},       {RetroSound::switchOn, 3969, 0.2, true},
        {RetroSound::switchOff, 3969, 0.2, true},    {RetroSound::driveSeek, 2291, 0.11, true},
    };
    for (std::uint64_t seed : {1u, 2u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "effect " << int(c.sound) << " seed " << seed);
            const std::vector<float> effect = samples(c.sound, seededDraw(seed));
            EXPECT_EQ(effect.size(), c.length);
            EXPECT_LE(peak(effect), c.peak + tolerance);
            if (c.reachesPeak) {
                EXPECT_NEAR(peak(effect), c.peak, tolerance);
            }
        }
    }
    // The sawtooth sweep only comes near its amplitude at the top of each ramp.
    EXPECT_GT(peak(samples(RetroSound::scanStart, seededDraw(1))), 0.21);
}

TEST(Effects, NotesComeInOrderAtTheirPitches) {
    struct Note {
        double frequency;
        int length;
        double amplitude;
    };
    const std::pair<RetroSound, std::vector<Note>> cases[] = {
        {RetroSound::blip, {{880, 1764, 0.2}}},
        {RetroSound::navigate, {{660, 2205, 0.22}, {990, 2205, 0.22}}},
        {RetroSound::success, {{523.25, 3307, 0.22}, {659.25, 3307, 0.22}, {783.99, 3307, 0.22}, {1046.5, 3307, 0.22}}},
        {RetroSound::alarm,
         {{740, 3087, 0.25},
          {1100, 3087, 0.25},
          {740, 3087, 0.25},
          {1100, 3087, 0.25},
          {740, 3087, 0.25},
          {1100, 3087, 0.25}}},
        {RetroSound::confirm, {{523.25, 2646, 0.22}, {783.99, 2646, 0.22}, {1046.5, 5292, 0.22}}},
        {RetroSound::denied, {{196, 7938, 0.25}, {0, 1764, 0}, {147, 9702, 0.25}}},
        {RetroSound::diskSave,
         {{980, 1764, 0.2},
          {0, 1102, 0},
          {1040, 1764, 0.2},
          {0, 1102, 0},
          {1100, 1764, 0.2},
          {0, 1102, 0},
          {1160, 1764, 0.2},
          {0, 1102, 0},
          {1568, 4410, 0.22}}},
        {RetroSound::alert, {{1318.5, 2646, 0.22}, {1568, 2646, 0.22}, {2093, 4410, 0.22}}},
        {RetroSound::switchOn, {{600, 1764, 0.2}, {1200, 2205, 0.2}}},
        {RetroSound::switchOff, {{1200, 1764, 0.2}, {600, 2205, 0.2}}},
    };
    for (const auto& [sound, notes] : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << int(sound));
        const std::vector<float> effect = samples(sound, seededDraw(3));
        std::size_t offset = 0;
        for (const Note& note : notes) {
            if (note.frequency == 0) {
                EXPECT_EQ(peak(effect, offset, offset + std::size_t(note.length)), 0.0) << "silence at " << offset;
            } else {
                expectSquareNote(effect, offset, note.length, note.frequency, note.amplitude);
            }
            offset += std::size_t(note.length);
        }
        EXPECT_EQ(offset, effect.size());
    }
}

TEST(Tone, EnvelopeRisesOverTheAttackAndFallsOverTheRelease) {
    // With every noise draw at +1 the noise tone is its envelope.
    const std::vector<float> long_ = tone(RetroWaveform::noise, 0, 0.04, 0.2, constantDraw(1.0));
    ASSERT_EQ(long_.size(), 1764u);
    const std::pair<std::size_t, double> longPoints[] = {
        {0, 0.0},          {88, 0.1}, {175, 0.2 * 175 / 176}, {176, 0.2}, {1323, 0.2}, {1324, 0.2 * 440 / 441},
        {1763, 0.2 / 441},
    };
    for (const auto& [index, expected] : longPoints)
        EXPECT_NEAR(long_[index], expected, tolerance) << index;

    // In a tone shorter than attack plus release, the attack wins where both apply.
    const std::vector<float> short_ = tone(RetroWaveform::noise, 0, 0.005, 0.02, constantDraw(1.0));
    ASSERT_EQ(short_.size(), 220u);
    const std::pair<std::size_t, double> shortPoints[] = {
        {100, 0.02 * 100 / 176},
        {175, 0.02 * 175 / 176},
        {176, 0.02 * 44 / 441},
        {219, 0.02 / 441},
    };
    for (const auto& [index, expected] : shortPoints)
        EXPECT_NEAR(short_[index], expected, tolerance) << index;

    EXPECT_EQ(tone(RetroWaveform::square, 440, 0.0, 0.2, constantDraw(0)).size(), 1u);
}

TEST(Tone, WaveShapes) {
    // 441 Hz makes x = i / 100, so one period is exactly 100 samples; judge points inside the period only.
    const auto sawtooth = tone(RetroWaveform::sawtooth, 441, 0.1, 1.0, constantDraw(0));
    const auto triangle = tone(RetroWaveform::triangle, 441, 0.1, 1.0, constantDraw(0));
    const auto sine = tone(RetroWaveform::sine, 441, 0.1, 1.0, constantDraw(0));
    const auto square = tone(RetroWaveform::square, 441, 0.1, 1.0, constantDraw(0));
    const std::pair<std::size_t, double> sawPoints[] = {{210, -0.8}, {250, 0.0}, {290, 0.8}};
    for (const auto& [index, expected] : sawPoints)
        EXPECT_NEAR(sawtooth[index], expected, 1e-5) << index;
    const std::pair<std::size_t, double> triPoints[] = {{210, -0.6}, {225, 0.0}, {240, 0.6}, {260, 0.6}, {290, -0.6}};
    for (const auto& [index, expected] : triPoints)
        EXPECT_NEAR(triangle[index], expected, 1e-5) << index;
    EXPECT_NEAR(sine[225], 1.0, 1e-5);
    EXPECT_NEAR(sine[275], -1.0, 1e-5);
    EXPECT_EQ(square[220], 1.0f);
    EXPECT_EQ(square[280], -1.0f);
}

TEST(Sweep, FullLevelUntilTheReleaseAndPitchFollowsTheCurve) {
    struct Case {
        RetroSound sound;
        double f0;
        double f1;
        int n;
        double amplitude;
    };
    const Case cases[] = {
        {RetroSound::error, 220, 80, 13230, 0.28},
        {RetroSound::powerDown, 1400, 130, 19845, 0.22},
        {RetroSound::boot, 130, 880, 7938, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << int(c.sound));
        const std::vector<float> effect = samples(c.sound, seededDraw(1));
        EXPECT_NEAR(effect[0], c.amplitude, tolerance) << "no attack: starts at +A";
        EXPECT_NEAR(peak(effect, 0, std::size_t(c.n - 881)), c.amplitude, tolerance);
        for (int i = 0; i < c.n - 881; ++i)
            ASSERT_NEAR(std::abs(effect[std::size_t(i)]), c.amplitude, tolerance) << i;
        EXPECT_NEAR(std::abs(effect[std::size_t(c.n - 881)]), c.amplitude * 881 / 882, tolerance);
        EXPECT_NEAR(std::abs(effect[std::size_t(c.n - 1)]), c.amplitude / 882, tolerance);

        // Sign changes count half periods: their number follows the integral of the rising or falling pitch.
        double cycles = 0;
        int changes = 0;
        for (int i = 0; i < c.n; ++i) {
            cycles += c.f0 * std::pow(c.f1 / c.f0, double(i) / c.n) / sampleRate;
            if (i > 0 && (effect[std::size_t(i)] > 0) != (effect[std::size_t(i - 1)] > 0))
                ++changes;
        }
        EXPECT_NEAR(changes, 2 * cycles, 2.5);
    }
}

TEST(Sweep, SawtoothRampAdvancesByTheInstantPitch) {
    const std::vector<float> effect = samples(RetroSound::scanStart, seededDraw(1));
    const int n = 14112;
    EXPECT_NEAR(std::abs(effect[std::size_t(n - 1)]), 0, 0.22 / 882 + tolerance);
    for (int i : {100, 2000, 7000, 12000}) {
        const double expected = 220 * std::pow(6.0, double(i) / n) / sampleRate;
        const double previous = (effect[std::size_t(i - 1)] / 0.22 + 1) / 2;
        const double current = (effect[std::size_t(i)] / 0.22 + 1) / 2;
        double step = current - previous;
        if (step < 0)
            step += 1; // the ramp wrapped
        EXPECT_NEAR(step, expected, 1e-5) << i;
    }
}

TEST(Shred, FadesOutFromAtMostItsStartLevel) {
    for (double r : {-1.0, 0.0, 1.0}) {
        const std::vector<float> effect = samples(RetroSound::shred, constantDraw(r));
        ASSERT_EQ(effect.size(), 19845u);
        EXPECT_LE(peak(effect), 0.3 + tolerance);
        EXPECT_NEAR(effect[0], 0.3 * 0.6 * r, tolerance);
        EXPECT_LE(std::abs(effect.back()), 0.3 / 19845 + tolerance);
        const int i = 5000;
        const double t = double(i) / 19845;
        const double expected =
            (1 - t) * 0.3 * (0.4 * std::sin(2 * std::numbers::pi * (450 - 350 * t) * i / sampleRate) + 0.6 * r);
        EXPECT_NEAR(effect[std::size_t(i)], expected, tolerance);
    }
    EXPECT_NE(samples(RetroSound::shred, seededDraw(1)), samples(RetroSound::shred, seededDraw(2)));
}

TEST(DriveSeek, DrawsFourPitchesThenTriangleSquareSawtoothNoise) {
    std::vector<std::pair<double, double>> bounds;
    const UniformDraw lowest = [&bounds](double low, double high) {
        bounds.emplace_back(low, high);
        return low;
    };
    const std::vector<float> chatter = synthesizeDriveSeek(lowest);
    ASSERT_EQ(chatter.size(), 2291u);
    ASSERT_EQ(bounds.size(), 4u + 220u);
    const std::pair<double, double> pitches[] = {{260, 540}, {1.35, 1.9}, {85, 130}, {900, 1700}};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bounds[i], pitches[i]) << i;
    EXPECT_EQ(bounds[4], std::make_pair(-1.0, 1.0));

    const UniformDraw noise = constantDraw(-1.0);
    std::vector<float> expected = tone(RetroWaveform::triangle, 85, 0.016, 0.06, noise);
    for (const auto& part : {tone(RetroWaveform::square, 260, 0.018, 0.11, noise),
                             tone(RetroWaveform::sawtooth, 260 * 1.35, 0.013, 0.075, noise),
                             tone(RetroWaveform::noise, 900, 0.005, 0.02, noise)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(chatter, expected);

    EXPECT_NE(samples(RetroSound::driveSeek, systemDraw()), samples(RetroSound::driveSeek, systemDraw()));
}

TEST(SystemDraw, StaysWithinClosedBounds) {
    const UniformDraw draw = systemDraw();
    for (int i = 0; i < 1000; ++i) {
        const double value = draw(-1.0, 1.0);
        ASSERT_GE(value, -1.0);
        ASSERT_LE(value, 1.0);
    }
}
