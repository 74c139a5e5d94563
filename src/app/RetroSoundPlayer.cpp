#include "app/RetroSoundPlayer.h"

#include "app/DriveNoiseRecording.h"
#include "app/Settings.h"
#include "platform/DefaultsStore.h"
#include "platform/SdlAudioOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>

// A recording outside the application, tried when the resources lack one; empty means none.
#ifndef TIDEWRIGHT_DRIVE_NOISE_FALLBACK_FILE
#define TIDEWRIGHT_DRIVE_NOISE_FALLBACK_FILE ""
#endif

namespace {

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool applicationHasFocus() {
    return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive;
}
} // namespace

RetroSoundPlayer::RetroSoundPlayer(std::unique_ptr<AudioOutput> output, QObject* parent)
    : QObject(parent), m_defaults(std::make_shared<SettingsDefaultsStore>()), m_isActive(&applicationHasFocus),
      m_output(std::move(output)) {
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                appDidResignActive();
        });
    }
}

RetroSoundPlayer::~RetroSoundPlayer() {
    m_output.reset();
}

void RetroSoundPlayer::setDefaults(std::shared_ptr<DefaultsStore> defaults) {
    if (defaults)
        m_defaults = std::move(defaults);
}

void RetroSoundPlayer::setActivityCheck(std::function<bool()> isActive) {
    m_isActive = isActive ? std::move(isActive) : std::function<bool()>(&applicationHasFocus);
}

void RetroSoundPlayer::setDriveNoisePath(const QString& path) {
    m_driveNoisePath = path;
}

bool RetroSoundPlayer::setOutput(std::unique_ptr<AudioOutput> output) {
    if (m_started)
        return false;
    m_output = std::move(output);
    return true;
}

void RetroSoundPlayer::play(RetroSound sound) {
    if (!onMainThread()) {
        // The defaults, the focus state and the output are main-thread state; hand the request over rather
        // than block this thread on the main one.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [this, sound] { play(sound); }, Qt::QueuedConnection);
        return;
    }
    if (isMuted() || !isProgramActive())
        return;
    if (!startEngineIfNeeded()) {
        // Nothing would hear it now, and played seconds later it would answer the wrong event.
        dropEverything();
        return;
    }
    if (sound == RetroSound::driveSeek && playDriveScratch())
        return;
    std::vector<float> effect = samples(sound);
    {
        std::lock_guard guard(m_queueLock);
        if (qsizetype(m_pendingSamples.size() - m_pendingHead) > queueLimit) {
            m_pendingSamples.clear();
            m_pendingHead = 0;
        }
        m_pendingSamples.insert(m_pendingSamples.end(), effect.begin(), effect.end());
    }
    resumeOutput();
}

bool RetroSoundPlayer::nothingToPlay() const {
    return m_pendingHead == m_pendingSamples.size() &&
           std::none_of(m_driveScratchPlayers.begin(), m_driveScratchPlayers.end(),
                        [](const DriveScratchVoice& voice) { return voice.playing(); });
}

// Main thread, after a sound was queued, outside the queue lock: the output holds its own lock while it renders,
// and pausing or resuming takes that lock.
void RetroSoundPlayer::resumeOutput() {
    if (m_outputPaused && m_output) {
        m_outputPaused = false;
        m_output->setPaused(false);
    }
}

// Main thread, asked by the output's thread once it rendered everything: a sound queued since keeps it running.
void RetroSoundPlayer::pauseOutputIfIdle() {
    m_pauseAsked = false;
    if (m_outputPaused || !m_started || !m_output)
        return;
    {
        std::lock_guard guard(m_queueLock);
        if (!nothingToPlay())
            return;
    }
    m_outputPaused = true;
    m_output->setPaused(true);
}

bool RetroSoundPlayer::isMuted() const {
    return Settings::read(*m_defaults, Settings::soundMuted);
}

bool RetroSoundPlayer::isProgramActive() const {
    return m_isActive();
}

bool RetroSoundPlayer::startEngineIfNeeded() {
    if (m_started)
        return true;
    if (!m_output)
        m_output = std::make_unique<SdlAudioOutput>();
    m_started = m_output->start([this](float* frames, int frameCount) { render(frames, frameCount); });
    m_outputPaused = false;
    return m_started;
}

void RetroSoundPlayer::render(float* frames, int frameCount) {
    if (!frames || frameCount <= 0)
        return;
    const auto count = std::size_t(frameCount);
    std::lock_guard guard(m_queueLock);
    const std::size_t taken = std::min(m_pendingSamples.size() - m_pendingHead, count);
    std::copy_n(m_pendingSamples.begin() + std::ptrdiff_t(m_pendingHead), taken, frames);
    std::fill(frames + taken, frames + count, 0.0f);
    m_pendingHead += taken;
    if (m_pendingHead == m_pendingSamples.size()) {
        m_pendingSamples.clear();
        m_pendingHead = 0;
    } else if (m_pendingHead >= std::size_t(queueLimit)) {
        m_pendingSamples.erase(m_pendingSamples.begin(), m_pendingSamples.begin() + std::ptrdiff_t(m_pendingHead));
        m_pendingHead = 0;
    }
    if (m_driveScratchPlayers.empty()) {
        askForPauseIfIdle();
        return;
    }
    for (DriveScratchVoice& voice : m_driveScratchPlayers) {
        const std::size_t mixed = std::min(voice.samples->size() - voice.position, count);
        for (std::size_t i = 0; i < mixed; ++i)
            frames[i] += driveNoiseVolume * (*voice.samples)[voice.position + i];
        voice.position += mixed;
    }
    for (std::size_t i = 0; i < count; ++i)
        frames[i] = std::clamp(frames[i], -1.0f, 1.0f);
    askForPauseIfIdle();
}

// The output's thread, queue lock held: once everything has been rendered, the main thread pauses the output
// (the output cannot be paused from inside its own callback). The frames just rendered still play.
void RetroSoundPlayer::askForPauseIfIdle() {
    if (!nothingToPlay() || m_pauseAsked.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { pauseOutputIfIdle(); }, Qt::QueuedConnection);
}

void RetroSoundPlayer::appDidResignActive() {
    dropEverything();
}

void RetroSoundPlayer::dropEverything() {
    std::lock_guard guard(m_queueLock);
    m_pendingSamples.clear();
    m_pendingHead = 0;
    m_driveScratchPlayers.clear();
}

QString RetroSoundPlayer::locateDriveNoise() {
    const QString resource = QStringLiteral(":/sounds/") + QLatin1String(DriveNoiseRecording::fileName);
    if (QFile::exists(resource))
        return resource;
    const QString fallback = QStringLiteral(TIDEWRIGHT_DRIVE_NOISE_FALLBACK_FILE);
    return !fallback.isEmpty() && QFile::exists(fallback) ? fallback : QString();
}

bool RetroSoundPlayer::playDriveScratch() {
    const QString path = m_driveNoisePath.isEmpty() ? locateDriveNoise() : m_driveNoisePath;
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    std::shared_ptr<const std::vector<float>> recording = driveNoiseSamples(path);
    if (!recording)
        return false;
    {
        std::lock_guard guard(m_queueLock);
        std::erase_if(m_driveScratchPlayers, [](const DriveScratchVoice& voice) { return !voice.playing(); });
        if (m_driveScratchPlayers.size() >= std::size_t(maxDriveScratchPlayers))
            m_driveScratchPlayers.erase(m_driveScratchPlayers.begin());
        m_driveScratchPlayers.push_back(DriveScratchVoice{std::move(recording), 0});
    }
    resumeOutput();
    return true;
}

std::shared_ptr<const std::vector<float>> RetroSoundPlayer::driveNoiseSamples(const QString& path) {
    // The noise is asked for several times a second during a scan: decode a file once.
    if (m_decodedDriveNoise && m_decodedDriveNoisePath == path)
        return m_decodedDriveNoise;
    QFile file(path);
    if (file.size() > DriveNoiseRecording::maxFileBytes || !file.open(QIODevice::ReadOnly))
        return nullptr;
    std::optional<std::vector<float>> decoded = DriveNoiseRecording::decodeWav(file.readAll());
    if (!decoded)
        return nullptr;
    m_decodedDriveNoise = std::make_shared<const std::vector<float>>(std::move(*decoded));
    m_decodedDriveNoisePath = path;
    return m_decodedDriveNoise;
}

qsizetype RetroSoundPlayer::pendingSampleCount() const {
    std::lock_guard guard(m_queueLock);
    return qsizetype(m_pendingSamples.size() - m_pendingHead);
}

int RetroSoundPlayer::driveScratchPlayerCount() const {
    std::lock_guard guard(m_queueLock);
    return int(std::count_if(m_driveScratchPlayers.begin(), m_driveScratchPlayers.end(),
                             [](const DriveScratchVoice& voice) { return voice.playing(); }));
}

std::vector<float> RetroSoundPlayer::samples(RetroSound sound) {
    return RetroSoundSynth::samples(sound, RetroSoundSynth::systemDraw());
}

std::vector<float> RetroSoundPlayer::tone(RetroWaveform waveform, double frequency, double duration, double amplitude) {
    return RetroSoundSynth::tone(waveform, frequency, duration, amplitude, RetroSoundSynth::systemDraw());
}

std::vector<float> RetroSoundPlayer::synthesizeDriveSeek() {
    return RetroSoundSynth::synthesizeDriveSeek(RetroSoundSynth::systemDraw());
}
