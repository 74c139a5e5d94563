#include "platform/SdlAudioOutput.h"

#include <SDL.h>

#include <cstring>

namespace {
constexpr Uint16 framesPerCallback = 1024; // about 23 ms: short enough for key clicks to feel immediate
}

SdlAudioOutput::SdlAudioOutput() = default;

SdlAudioOutput::~SdlAudioOutput() {
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    if (m_subsystemUp)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::start(Render render) {
    {
        std::lock_guard guard(m_renderLock);
        m_render = std::move(render);
    }
    if (m_device != 0)
        return true;
    if (!m_subsystemUp) {
        // SDL's audio brings up its event subsystem, which would take over SIGINT and SIGTERM and turn them into
        // quit events nobody reads: the program could no longer be stopped by a signal.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_subsystemUp = true;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = framesPerCallback;
    wanted.callback = &SdlAudioOutput::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to the device's own format, so the callback always sees mono float.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
        return false;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioOutput::setPaused(bool paused) {
    if (m_device != 0)
        SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

void SDLCALL SdlAudioOutput::callback(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlAudioOutput*>(userdata);
    const int frameCount = length / int(sizeof(float));
    std::lock_guard guard(self->m_renderLock);
    if (!self->m_render) {
        std::memset(stream, 0, std::size_t(length));
        return;
    }
    float* frames = reinterpret_cast<float*>(stream);
    self->m_render(frames, frameCount);
}
