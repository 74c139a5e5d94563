#pragma once

#include <functional>

// A mono 44,100 Hz 32-bit float output stream. The render function runs on the output's own thread and must
// fill every frame it is handed.
class AudioOutput {
public:
    using Render = std::function<void(float* frames, int frameCount)>;

    static constexpr int sampleRate = 44100;

    virtual ~AudioOutput() = default;

    // Opens the stream and starts pulling from render; true when it runs. Calling it again after a failure
    // retries on the same output; after a success it only replaces the render function.
    virtual bool start(Render render) = 0;
    // While paused the render function is not called and the output plays silence; a started output runs unpaused.
    virtual void setPaused(bool paused) = 0;
};
