#pragma once

#include "Platform/AudioOutput.h"

#include <mutex>
#include <vector>

namespace fernlow::platform {

// An output device that plays nothing. Tests pull samples from the running stream by hand, as the audio thread would.
class NullAudioOutput final : public AudioOutput {
public:
    std::unique_ptr<Stream> open(double sampleRate, Render render) override;

    // Streams opened, and started, since creation.
    int opened() const;
    int started() const;
    // Whether a stream runs now.
    bool running() const;
    double sampleRate() const;
    // Calls the running stream's render for that many samples; empty when no stream runs.
    std::vector<float> pull(int frames);

private:
    class NullStream;
    friend class NullStream;

    mutable std::mutex lock_;
    int opened_ = 0;
    int started_ = 0;
    double rate_ = 0;
    NullStream* running_ = nullptr;
};

} // namespace fernlow::platform
