#pragma once

#include "app/RetroSound.h"

#include <cstdint>
#include <functional>
#include <vector>

// The wave shape of a tone; the numbers are stored as one byte.
enum class RetroWaveform : std::uint8_t {
    sine = 0,
    square = 1,
    sawtooth = 2,
    triangle = 3,
    noise = 4,
};

// Draws a number uniformly between the two bounds, both ends included. Injected so the effects are
// reproducible under test; only the noise tone, the shred mix and the disk-seek chatter draw.
using UniformDraw = std::function<double(double low, double high)>;

// The effects, computed sample by sample: mono 32-bit floats at 44,100 Hz, each computed in double and
// narrowed at the end. Pure functions apart from the injected draws.
namespace RetroSoundSynth {

inline constexpr double sampleRate = 44100.0;

// A duration in seconds as a sample count, truncated toward zero.
int sampleCount(double seconds);

std::vector<float> tone(RetroWaveform waveform, double frequency, double duration, double amplitude,
                        const UniformDraw& draw);
// Exponential sweep from f0 to f1 Hz; only square and sawtooth have a meaning here (anything else is square).
std::vector<float> sweep(RetroWaveform waveform, double f0, double f1, double duration, double amplitude);
std::vector<float> shredMix(const UniformDraw& draw);
std::vector<float> synthesizeDriveSeek(const UniformDraw& draw);

std::vector<float> samples(RetroSound sound, const UniformDraw& draw);

// The process's own random source: a 64-bit Mersenne twister per thread, seeded from the system.
UniformDraw systemDraw();
// A reproducible source for generated assets and tests.
UniformDraw seededDraw(std::uint64_t seed);

} // namespace RetroSoundSynth
