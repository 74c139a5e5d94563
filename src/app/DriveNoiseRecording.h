#pragma once

#include "app/RetroSoundSynth.h"

#include <QByteArray>

#include <optional>
#include <vector>

// The recorded disk noise: our own generator of head seeks and clicks, the WAV coding it is kept in, and the
// decoding of whatever recording the player finds (any WAV that SDL reads, converted to mono 44,100 Hz float).
namespace DriveNoiseRecording {

inline constexpr const char* fileName = "quernfield-hdd_random_rw_3-32168.wav";
inline constexpr std::uint64_t generatorSeed = 32168;
inline constexpr qsizetype maxFileBytes = 16 * 1024 * 1024;

// About a second of random reads and writes: seek chatter, head clicks, spindle hum and hiss.
std::vector<float> generate(const UniformDraw& draw);

// 16-bit PCM, mono, 44,100 Hz; samples are clipped to [-1, 1].
QByteArray encodeWav(const std::vector<float>& samples);

std::optional<std::vector<float>> decodeWav(const QByteArray& bytes);

} // namespace DriveNoiseRecording
