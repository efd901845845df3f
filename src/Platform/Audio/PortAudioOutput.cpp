#include "Platform/Audio/PortAudioOutput.h"

#include "Platform/Log.h"

#include <portaudio.h>

#include <mutex>

namespace fernlow::platform {

namespace {

// Opening and initialising may come from any thread; PortAudio's own set-up is not thread-safe.
std::mutex& setUp() {
    static std::mutex lock;
    return lock;
}

class PortAudioStream final : public AudioOutput::Stream {
public:
    explicit PortAudioStream(AudioOutput::Render render) : render_(std::move(render)) {}
    ~PortAudioStream() override {
        if (!stream_) return;
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
    }

    bool open(double sampleRate) {
        PaError error = Pa_OpenDefaultStream(&stream_, 0, 1, paFloat32, sampleRate, paFramesPerBufferUnspecified,
                                             &PortAudioStream::callback, this);
        if (error != paNoError) {
            stream_ = nullptr;
            logWarning("audio", std::string("no note sound output: ") + Pa_GetErrorText(error));
            return false;
        }
        return true;
    }

    bool start() override { return stream_ && Pa_StartStream(stream_) == paNoError; }
    void stop() override {
        if (stream_ && Pa_IsStreamActive(stream_) == 1) Pa_StopStream(stream_);
    }

private:
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self) {
        if (output) static_cast<PortAudioStream*>(self)->render_(static_cast<float*>(output), static_cast<int>(frames));
        return paContinue;
    }

    AudioOutput::Render render_;
    PaStream* stream_ = nullptr;
};

} // namespace

PortAudioOutput::~PortAudioOutput() {
    std::lock_guard guard(setUp());
    if (initialised_ == 1) Pa_Terminate();
}

bool PortAudioOutput::ready() {
    if (initialised_ == 0) {
        PaError error = Pa_Initialize();
        initialised_ = error == paNoError ? 1 : -1;
        if (error != paNoError) logWarning("audio", std::string("PortAudio did not start: ") + Pa_GetErrorText(error));
    }
    return initialised_ == 1 && Pa_GetDefaultOutputDevice() != paNoDevice;
}

std::unique_ptr<AudioOutput::Stream> PortAudioOutput::open(double sampleRate, Render render) {
    std::lock_guard guard(setUp());
    if (!ready()) return nullptr;
    auto stream = std::make_unique<PortAudioStream>(std::move(render));
    if (!stream->open(sampleRate)) return nullptr;
    return stream;
}

} // namespace fernlow::platform
