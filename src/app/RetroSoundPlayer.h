#pragma once

#include "app/RetroSound.h"
#include "app/RetroSoundSynth.h"
#include "app/SoundPlayer.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class AudioOutput;
class DefaultsStore;

// Every sound of the program goes through the one player the application makes: effects queue one after another
// and the output's thread drains them; the disk noise is a recording mixed on top of the queue. Callers never wait
// and never learn whether a sound played. Nothing plays while muted (the sound setting) or while the program is
// not the active one.
class RetroSoundPlayer final : public QObject, public SoundPlayer {
public:
    static constexpr qsizetype queueLimit = 132300; // 3 s at 44,100 Hz
    static constexpr float driveNoiseVolume = 0.42f;
    static constexpr int maxDriveScratchPlayers = 3;

    // With no output given, the SDL output is made at the first start.
    explicit RetroSoundPlayer(std::unique_ptr<AudioOutput> output = nullptr, QObject* parent = nullptr);
    ~RetroSoundPlayer() override;

    // Fire and forget; from another thread the request is handed to the main thread.
    void play(RetroSound sound) override;

    // The services the player reads; the application hands its own at start, tests hand fakes.
    void setDefaults(std::shared_ptr<DefaultsStore> defaults);
    void setActivityCheck(std::function<bool()> isActive);
    // Where the disk-noise recording is read; empty restores the normal lookup.
    void setDriveNoisePath(const QString& path);
    // Only before the output has started: the process keeps exactly one output once it runs.
    bool setOutput(std::unique_ptr<AudioOutput> output);

    void appDidResignActive();
    bool startEngineIfNeeded();
    bool playDriveScratch();
    void render(float* frames, int frameCount);

    static std::vector<float> samples(RetroSound sound);
    static std::vector<float> tone(RetroWaveform waveform, double frequency, double duration, double amplitude);
    static std::vector<float> synthesizeDriveSeek();

    // The recording among the resources, else the build's fallback file; empty when neither exists.
    static QString locateDriveNoise();

    bool isStarted() const { return m_started; }
    // The output is paused while nothing is queued or mixed, so its thread does no work for silence.
    bool isOutputPaused() const { return m_outputPaused; }
    qsizetype pendingSampleCount() const;
    int driveScratchPlayerCount() const;

private:
    struct DriveScratchVoice {
        std::shared_ptr<const std::vector<float>> samples;
        std::size_t position = 0;
        bool playing() const { return position < samples->size(); }
    };

    bool isMuted() const;
    bool isProgramActive() const;
    std::shared_ptr<const std::vector<float>> driveNoiseSamples(const QString& path);
    void dropEverything();
    bool nothingToPlay() const; // under the queue lock
    void resumeOutput();
    void pauseOutputIfIdle();
    void askForPauseIfIdle();

    std::shared_ptr<DefaultsStore> m_defaults;
    std::function<bool()> m_isActive;
    QString m_driveNoisePath;
    QString m_decodedDriveNoisePath;
    std::shared_ptr<const std::vector<float>> m_decodedDriveNoise;
    bool m_started = false;
    bool m_outputPaused = false;
    std::atomic<bool> m_pauseAsked = false;

    // Shared with the output thread: the queue and the disk-noise voices.
    mutable std::mutex m_queueLock;
    std::vector<float> m_pendingSamples;
    std::size_t m_pendingHead = 0;
    std::vector<DriveScratchVoice> m_driveScratchPlayers;

    // Declared last so it is destroyed first: its thread must stop before the queue goes.
    std::unique_ptr<AudioOutput> m_output;
};
