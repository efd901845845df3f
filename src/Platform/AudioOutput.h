#pragma once

#include <functional>
#include <memory>

namespace fernlow::platform {

// The sound card as the note sounds see it: a mono stream of 32-bit float samples pulled by a callback on the audio
// thread. Opening, starting and stopping may block for a while, so callers do them off the main thread.
class AudioOutput {
public:
    // Fills `frames` samples; runs on the real-time thread, so it must neither allocate nor wait.
    using Render = std::function<void(float* samples, int frames)>;

    class Stream {
    public:
        virtual ~Stream() = default;
        // False when the device refused to start; the stream then stays silent.
        virtual bool start() = 0;
        virtual void stop() = 0;
    };

    virtual ~AudioOutput() = default;
    // A stopped stream at the rate; none when there is no output device.
    virtual std::unique_ptr<Stream> open(double sampleRate, Render render) = 0;

    // The process's output: the one installed, else a silent null device.
    static AudioOutput& system();
    // Installs the output for the whole process (nullptr goes back to the null device); it must outlive its use.
    static void setSystem(AudioOutput* output);
};

} // namespace fernlow::platform
