/*
 * Keeps the process-wide sound output in one atomic pointer, with a null device, built on first
 * need, as the fallback.
 */
#include "Platform/AudioOutput.h"

#include "Platform/NullAudioOutput.h"

#include <atomic>

namespace fernlow::platform {

namespace {

std::atomic<AudioOutput*> installed{nullptr};

} // namespace

AudioOutput& AudioOutput::system() {
    if (AudioOutput* output = installed.load()) return *output;
    static NullAudioOutput silent;
    return silent;
}

void AudioOutput::setSystem(AudioOutput* output) { installed.store(output); }

} // namespace fernlow::platform
