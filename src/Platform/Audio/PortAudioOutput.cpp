#include "Platform/Audio/PortAudioOutput.h"

#include "Platform/Log.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string>

namespace fernlow::platform {

namespace {

// Opening and initialising may come from any thread; PortAudio's own set-up is not thread-safe.
std::mutex& setUp() {
    static std::mutex lock;
    return lock;
}

// What the sound back-ends would have printed while PortAudio looks for devices: ALSA names every card it cannot
// find and JACK every server it cannot reach, dozens of lines on a machine without sound. They are counted here
// instead and summed up in one line of our log.
std::atomic<int> quietedLines{0};

void quietAlsa(const char*, int, const char*, int, const char*, ...) { quietedLines.fetch_add(1); }
void quietJack(const char*) { quietedLines.fetch_add(1); }

void quietBackEnds() {
    static const bool installed = [] {
        // A JACK server is used when one runs; starting one just to look for it would only add to the noise.
        ::setenv("JACK_NO_START_SERVER", "1", 0);
        snd_lib_error_set_handler(&quietAlsa);
        jack_set_error_function(&quietJack);
        jack_set_info_function(&quietJack);
        return true;
    }();
    (void)installed;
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
        quietBackEnds();
        const int before = quietedLines.load();
        PaError error = Pa_Initialize();
        initialised_ = error == paNoError ? 1 : -1;
        if (error != paNoError) {
            logWarning("audio", std::string("PortAudio did not start: ") + Pa_GetErrorText(error));
        } else if (Pa_GetDefaultOutputDevice() == paNoDevice) {
            logInfo("audio", "No sound output found; notes play silently (" +
                                 std::to_string(quietedLines.load() - before) + " lines of the sound system's search left out)");
        }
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
