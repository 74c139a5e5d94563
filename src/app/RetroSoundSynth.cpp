#include "app/RetroSoundSynth.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace RetroSoundSynth {
namespace {

constexpr int attackSamples = 176;
constexpr int releaseSamples = 441;
constexpr int sweepReleaseStart = 881;
constexpr double sweepReleaseDivisor = 882.0;
constexpr double twoPi = 2.0 * std::numbers::pi;

double fraction(double x) {
    return x - std::trunc(x);
}

double toneEnvelope(int i, int n, double amplitude) {
    if (i < attackSamples)
        return amplitude * i / attackSamples;
    if (i > n - releaseSamples)
        return amplitude * (n - i) / releaseSamples;
    return amplitude;
}

double wave(RetroWaveform waveform, double x, const UniformDraw& draw) {
    switch (waveform) {
    case RetroWaveform::sine:
        return std::sin(twoPi * x);
    case RetroWaveform::square:
        return std::sin(twoPi * x) >= 0 ? 1.0 : -1.0;
    case RetroWaveform::sawtooth:
        return 2.0 * fraction(x) - 1.0;
    case RetroWaveform::triangle: {
        const double p = fraction(x);
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    }
    case RetroWaveform::noise:
        return draw(-1.0, 1.0);
    }
    return 0.0;
}

struct EffectPart {
    enum class Kind { tone, sweep, silence, shred, driveSeek } kind;
    RetroWaveform waveform = RetroWaveform::square;
    double f0 = 0;
    double f1 = 0;
    double duration = 0;
    double amplitude = 0;
};

EffectPart square(double frequency, double duration, double amplitude) {
    return {EffectPart::Kind::tone, RetroWaveform::square, frequency, 0, duration, amplitude};
}

EffectPart sweepPart(RetroWaveform waveform, double f0, double f1, double duration, double amplitude) {
    return {EffectPart::Kind::sweep, waveform, f0, f1, duration, amplitude};
}

EffectPart silence(double duration) {
    return {EffectPart::Kind::silence, RetroWaveform::square, 0, 0, duration, 0};
}

std::vector<EffectPart> squares(std::initializer_list<std::pair<double, double>> notes, double amplitude) {
    std::vector<EffectPart> parts;
    for (const auto& [frequency, duration] : notes)
        parts.push_back(square(frequency, duration, amplitude));
    return parts;
}

std::vector<EffectPart> partsOf(RetroSound sound) {
    switch (sound) {
    case RetroSound::blip:
        return {square(880, 0.04, 0.2)};
    case RetroSound::navigate:
        return squares({{660, 0.05}, {990, 0.05}}, 0.22);
    case RetroSound::scanStart:
        return {sweepPart(RetroWaveform::sawtooth, 220, 1320, 0.32, 0.22)};
    case RetroSound::success: {
        static constexpr double notes[] = {523.25, 659.25, 783.99, 1046.5};
        std::vector<EffectPart> parts;
        for (double frequency : notes)
            parts.push_back(square(frequency, 0.075, 0.22));
        return parts;
    }
    case RetroSound::alarm:
        return squares({{740, 0.07}, {1100, 0.07}, {740, 0.07}, {1100, 0.07}, {740, 0.07}, {1100, 0.07}}, 0.25);
    case RetroSound::error:
        return {sweepPart(RetroWaveform::square, 220, 80, 0.3, 0.28)};
    case RetroSound::confirm:
        return squares({{523.25, 0.06}, {783.99, 0.06}, {1046.5, 0.12}}, 0.22);
    case RetroSound::denied:
        return {square(196, 0.18, 0.25), silence(0.04), square(147, 0.22, 0.25)};
    case RetroSound::diskSave: {
        std::vector<EffectPart> parts;
        for (int k = 0; k < 4; ++k) {
            parts.push_back(square(980.0 + 60.0 * k, 0.04, 0.2));
            parts.push_back(silence(0.025));
        }
        parts.push_back(square(1568, 0.1, 0.22));
        return parts;
    }
    case RetroSound::boot: {
        std::vector<EffectPart> parts{sweepPart(RetroWaveform::square, 130, 880, 0.18, 0.2)};
        for (const EffectPart& part : squares({{880, 0.05}, {1175, 0.05}, {1760, 0.12}}, 0.22))
            parts.push_back(part);
        return parts;
    }
    case RetroSound::powerDown:
        return {sweepPart(RetroWaveform::square, 1400, 130, 0.45, 0.22)};
    case RetroSound::shred:
        return {{EffectPart::Kind::shred}};
    case RetroSound::alert:
        return squares({{1318.5, 0.06}, {1568, 0.06}, {2093, 0.1}}, 0.22);
    case RetroSound::switchOn:
        return {square(600, 0.04, 0.2), square(1200, 0.05, 0.2)};
    case RetroSound::switchOff:
        return {square(1200, 0.04, 0.2), square(600, 0.05, 0.2)};
    case RetroSound::driveSeek:
        return {{EffectPart::Kind::driveSeek}};
    }
    return {};
}

std::vector<float> render(const EffectPart& part, const UniformDraw& draw) {
    switch (part.kind) {
    case EffectPart::Kind::tone:
        return tone(part.waveform, part.f0, part.duration, part.amplitude, draw);
    case EffectPart::Kind::sweep:
        return sweep(part.waveform, part.f0, part.f1, part.duration, part.amplitude);
    case EffectPart::Kind::silence:
        return std::vector<float>(std::size_t(sampleCount(part.duration)), 0.0f);
    case EffectPart::Kind::shred:
        return shredMix(draw);
    case EffectPart::Kind::driveSeek:
        return synthesizeDriveSeek(draw);
    }
    return {};
}

void append(std::vector<float>& to, const std::vector<float>& part) {
    to.insert(to.end(), part.begin(), part.end());
}

// Maps 53 random bits onto [0, 1] with both ends reachable, then onto [low, high].
double closedUniform(std::mt19937_64& generator, double low, double high) {
    constexpr double top = double((std::uint64_t(1) << 53) - 1);
    const double unit = double(generator() >> 11) / top;
    return std::clamp(low + (high - low) * unit, std::min(low, high), std::max(low, high));
}

} // namespace

int sampleCount(double seconds) {
    return int(seconds * sampleRate);
}

std::vector<float> tone(RetroWaveform waveform, double frequency, double duration, double amplitude,
                        const UniformDraw& draw) {
    const int n = std::max(1, sampleCount(duration));
    std::vector<float> out(std::size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        const double x = frequency * (i / sampleRate);
        out[std::size_t(i)] = float(toneEnvelope(i, n, amplitude) * wave(waveform, x, draw));
    }
    return out;
}

std::vector<float> sweep(RetroWaveform waveform, double f0, double f1, double duration, double amplitude) {
    const int n = sampleCount(duration);
    std::vector<float> out(std::size_t(std::max(n, 0)), 0.0f);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double frequency = f0 * std::pow(f1 / f0, double(i) / n);
        phase = fraction(phase + frequency / sampleRate);
        const double envelope = i < n - sweepReleaseStart ? amplitude : amplitude * (n - i) / sweepReleaseDivisor;
        const double value =
            waveform == RetroWaveform::sawtooth ? (2.0 * phase - 1.0) * envelope : (phase < 0.5 ? envelope : -envelope);
        out[std::size_t(i)] = float(value);
    }
    return out;
}

std::vector<float> shredMix(const UniformDraw& draw) {
    const int n = sampleCount(0.45);
    std::vector<float> out(std::size_t(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        const double r = draw(-1.0, 1.0);
        const double sine = std::sin(twoPi * (450.0 - 350.0 * t) * i / sampleRate);
        out[std::size_t(i)] = float((1.0 - t) * 0.3 * (0.4 * sine + 0.6 * r));
    }
    return out;
}

std::vector<float> synthesizeDriveSeek(const UniformDraw& draw) {
    const double pitch = draw(260.0, 540.0);
    const double ratio = draw(1.35, 1.9);
    const double thump = draw(85.0, 130.0);
    // Drawn for the noise tone, which ignores its frequency; kept so the draws stay in step.
    const double noiseFrequency = draw(900.0, 1700.0);
    std::vector<float> out = tone(RetroWaveform::triangle, thump, 0.016, 0.06, draw);
    append(out, tone(RetroWaveform::square, pitch, 0.018, 0.11, draw));
    append(out, tone(RetroWaveform::sawtooth, pitch * ratio, 0.013, 0.075, draw));
    append(out, tone(RetroWaveform::noise, noiseFrequency, 0.005, 0.02, draw));
    return out;
}

std::vector<float> samples(RetroSound sound, const UniformDraw& draw) {
    std::vector<float> out;
    for (const EffectPart& part : partsOf(sound))
        append(out, render(part, draw));
    return out;
}

UniformDraw systemDraw() {
    return [](double low, double high) {
        thread_local std::mt19937_64 generator{std::random_device{}()};
        return closedUniform(generator, low, high);
    };
}

UniformDraw seededDraw(std::uint64_t seed) {
    auto generator = std::make_shared<std::mt19937_64>(seed);
    return [generator](double low, double high) { return closedUniform(*generator, low, high); };
}

} // namespace RetroSoundSynth
