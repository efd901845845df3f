/*
 * Counts opens and starts and remembers the stream started last, which pull() asks for samples
 * under the same lock_ that guards that state.
 */
#include "Platform/NullAudioOutput.h"

namespace fernlow::platform {

class NullAudioOutput::NullStream final : public AudioOutput::Stream {
public:
    // Keeps a reference to the owner, whose mutex the destructor locks, so the output must outlive
    // its streams.
    NullStream(NullAudioOutput& owner, Render render) : owner_(owner), render_(std::move(render)) {}
    ~NullStream() override { stop(); }

    bool start() override {
        std::lock_guard guard(owner_.lock_);
        ++owner_.started_;
        owner_.running_ = this;
        return true;
    }
    void stop() override {
        std::lock_guard guard(owner_.lock_);
        // Only the running stream clears the pointer: if A starts and then B, stopping A leaves B
        // running.
        if (owner_.running_ == this) owner_.running_ = nullptr;
    }
    void render(float* samples, int frames) { render_(samples, frames); }

private:
    NullAudioOutput& owner_;
    Render render_;
};

std::unique_ptr<AudioOutput::Stream> NullAudioOutput::open(double sampleRate, Render render) {
    std::lock_guard guard(lock_);
    ++opened_;
    rate_ = sampleRate;
    return std::make_unique<NullStream>(*this, std::move(render));
}

int NullAudioOutput::opened() const {
    std::lock_guard guard(lock_);
    return opened_;
}

int NullAudioOutput::started() const {
    std::lock_guard guard(lock_);
    return started_;
}

bool NullAudioOutput::running() const {
    std::lock_guard guard(lock_);
    return running_ != nullptr;
}

double NullAudioOutput::sampleRate() const {
    std::lock_guard guard(lock_);
    return rate_;
}

std::vector<float> NullAudioOutput::pull(int frames) {
    std::lock_guard guard(lock_);
    if (!running_ || frames <= 0) return {};
    std::vector<float> samples(static_cast<std::size_t>(frames), 0.0f);
    // Runs with lock_ held, so stop() cannot return in the middle of a render; the callback must
    // not call back into this output or its streams, since the mutex is not recursive.
    running_->render(samples.data(), frames);
    return samples;
}

} // namespace fernlow::platform
