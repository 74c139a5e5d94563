#include "app/DriveNoiseRecording.h"

#include <SDL_audio.h>
#include <SDL_rwops.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace DriveNoiseRecording {
namespace {

constexpr int rate = int(RetroSoundSynth::sampleRate);
constexpr double lengthSeconds = 1.0;
constexpr double peakLevel = 0.8;

void mixAt(std::vector<double>& into, std::size_t start, const std::vector<float>& part, double gain) {
    for (std::size_t i = 0; i < part.size() && start + i < into.size(); ++i)
        into[start + i] += gain * part[i];
}

// The head landing: a few milliseconds of noise dying away fast.
std::vector<float> headClick(const UniformDraw& draw, double level) {
    const int n = RetroSoundSynth::sampleCount(0.004);
    std::vector<float> click(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        click[std::size_t(i)] = float(level * std::exp(-double(i) / 28.0) * draw(-1.0, 1.0));
    return click;
}

void appendLittleEndian(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

std::vector<float> generate(const UniformDraw& draw) {
    const std::size_t n = std::size_t(RetroSoundSynth::sampleCount(lengthSeconds));
    std::vector<double> mix(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        mix[i] = 0.012 * std::sin(2.0 * std::numbers::pi * 120.0 * t) + 0.006 * draw(-1.0, 1.0);
    }
    // Seeks come in bursts, as a random read-write load makes them: a seek, sometimes a short second one.
    double at = draw(0.0, 0.06);
    while (at < lengthSeconds - 0.06) {
        const auto start = std::size_t(at * rate);
        mixAt(mix, start, headClick(draw, draw(0.35, 0.6)), 1.0);
        mixAt(mix, start + 90, RetroSoundSynth::synthesizeDriveSeek(draw), draw(3.0, 4.5));
        if (draw(0.0, 1.0) < 0.4)
            mixAt(mix, start + std::size_t(draw(0.012, 0.02) * rate), headClick(draw, 0.25), 1.0);
        at += draw(0.045, 0.14);
    }
    double peak = 0;
    for (double value : mix)
        peak = std::max(peak, std::abs(value));
    std::vector<float> out(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = float(peak > 0 ? mix[i] * peakLevel / peak : 0.0);
    return out;
}

QByteArray encodeWav(const std::vector<float>& samples) {
    const auto dataBytes = quint32(samples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    appendLittleEndian(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    appendLittleEndian(out, 16, 4);
    appendLittleEndian(out, 1, 2); // PCM
    appendLittleEndian(out, 1, 2); // mono
    appendLittleEndian(out, quint32(rate), 4);
    appendLittleEndian(out, quint32(rate * 2), 4);
    appendLittleEndian(out, 2, 2);
    appendLittleEndian(out, 16, 2);
    out.append("data");
    appendLittleEndian(out, dataBytes, 4);
    for (float sample : samples) {
        const double clipped = std::clamp(double(sample), -1.0, 1.0);
        const auto value = qint16(std::lround(clipped * 32767.0));
        appendLittleEndian(out, quint16(value), 2);
    }
    return out;
}

std::optional<std::vector<float>> decodeWav(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > maxFileBytes)
        return std::nullopt;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.constData(), int(bytes.size()));
    if (!stream)
        return std::nullopt;
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(stream, 1, &spec, &buffer, &length))
        return std::nullopt;
    SDL_AudioCVT conversion{};
    const int needed = SDL_BuildAudioCVT(&conversion, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, rate);
    std::optional<std::vector<float>> result;
    if (needed >= 0 && length > 0) {
        std::vector<Uint8> work(std::size_t(length) * std::size_t(std::max(conversion.len_mult, 1)));
        std::memcpy(work.data(), buffer, length);
        conversion.buf = work.data();
        conversion.len = int(length);
        if (needed == 0 || SDL_ConvertAudio(&conversion) == 0) {
            const int outBytes = needed == 0 ? int(length) : conversion.len_cvt;
            std::vector<float> samples(std::size_t(outBytes) / sizeof(float));
            std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
            if (!samples.empty())
                result = std::move(samples);
        }
    }
    SDL_FreeWAV(buffer);
    return result;
}

} // namespace DriveNoiseRecording
