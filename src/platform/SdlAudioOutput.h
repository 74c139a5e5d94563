#pragma once

#include "platform/AudioOutput.h"

#include <SDL_audio.h>

#include <memory>
#include <mutex>

// The output through SDL's audio subsystem (nothing else of SDL is initialised). Its callback runs on SDL's
// audio thread; SDL converts our mono float stream to whatever the device takes.
class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    bool start(Render render) override;
    void setPaused(bool paused) override;

private:
    static void SDLCALL callback(void* userdata, Uint8* stream, int length);

    std::mutex m_renderLock;
    Render m_render;
    bool m_subsystemUp = false;
    SDL_AudioDeviceID m_device = 0;
};
