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

    std::vector<float> pull(int frameCount, float garbage = 7.0f) {
        std::vector<float> frames(std::size_t(frameCount), garbage);
        if (m_render)
            m_render(frames.data(), frameCount);
        return frames;
    }

    bool startSucceeds = true;
    int startCalls = 0;

private:
    Render m_render;
};
