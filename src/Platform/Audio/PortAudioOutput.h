#pragma once

#include "Platform/AudioOutput.h"

namespace fernlow::platform {

// The sound card through PortAudio: the default output device, one mono float channel, pulled by PortAudio's
// callback thread. PortAudio is initialised on the first stream and kept for the life of the process; when it
// finds no device, streams are simply not made.
class PortAudioOutput final : public AudioOutput {
public:
    PortAudioOutput() = default;
    ~PortAudioOutput() override;
    PortAudioOutput(const PortAudioOutput&) = delete;
    PortAudioOutput& operator=(const PortAudioOutput&) = delete;

    std::unique_ptr<Stream> open(double sampleRate, Render render) override;

private:
    bool ready();

    int initialised_ = 0; // 0 not tried, 1 up, -1 failed
};

} // namespace fernlow::platform
