#pragma once

#include "platform/AudioOutput.h"

#include <vector>

// An output that never pulls by itself: the test pulls frames when it wants to hear what would be played.
class FakeAudioOutput final : public AudioOutput {
public:
    bool start(Render render) override {
        ++startCalls;
        if (!startSucceeds)
            return false;
        m_render = std::move(render);
        return true;
    }

    void setPaused(bool value) override { paused = value; }

    // A paused output plays silence without asking for frames, like the real one.
    std::vector<float> pull(int frameCount, float garbage = 7.0f) {
        std::vector<float> frames(std::size_t(frameCount), paused ? 0.0f : garbage);
        if (m_render && !paused)
            m_render(frames.data(), frameCount);
        return frames;
    }

    bool startSucceeds = true;
    bool paused = false;
    int startCalls = 0;

private:
    Render m_render;
};
