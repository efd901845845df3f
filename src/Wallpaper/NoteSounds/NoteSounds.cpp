#include "Wallpaper/NoteSounds/NoteSounds.h"

#include "Records/GlassDrawing.h"
#include "Platform/SerialQueue.h"
#include "Wallpaper/NoteSounds/NoteVoice.h"

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

// One period of sound: the hand-over to the audio thread and the device stream, which lives on the worker.
struct NoteSounds::Stream {
    std::mutex lock;
    NoteSoundInput input;
    NoteVoice voice;
    // Touched only on the worker; declared last so that the device stops before the voice and input go.
    std::unique_ptr<platform::AudioOutput::Stream> engine;

    // The audio callback: it never waits for the lock, and a busy lock leaves the input for the next callback.
    void render(float* samples, int frames) {
        if (lock.try_lock()) {
            NoteSoundInput taken = input;
            input = NoteSoundInput{};
            lock.unlock();
            voice.apply(taken);
        }
        voice.render(samples, frames);
    }
};

namespace {

NoteSounds::Worker sharedWorker() {
    return [](std::function<void()> task) {
        // One worker for every stream of the process, made on first use and kept.
        static platform::SerialQueue* queue = new platform::SerialQueue("Wendle.note.output");
        queue->async(std::move(task));
    };
}

} // namespace

NoteSounds::NoteSounds() : NoteSounds(Services{}) {}

NoteSounds::NoteSounds(Services services) : services_(std::move(services)) {
    if (!services_.loop) services_.loop = &platform::RunLoop::main();
    if (!services_.media) services_.media = &services_.loop->clock();
    if (!services_.output) services_.output = &platform::AudioOutput::system();
    if (!services_.worker) services_.worker = sharedWorker();
}

NoteSounds::~NoteSounds() {
    *alive_ = false;
    closeStream();
}

NoteSoundInput NoteSounds::pendingInput() const {
    if (!stream_) return {};
    std::lock_guard guard(stream_->lock);
    return stream_->input;
}

void NoteSounds::pen(std::optional<Point> point) {
    if (point) point = Point{(*point)[0] * circle::GlassDrawing::span[0], (*point)[1] * circle::GlassDrawing::span[1]};
    stroke(point, 1, false);
}

void NoteSounds::tongue(std::optional<Point> point, float pressure) { stroke(point, pressure, true); }

void NoteSounds::stroke(std::optional<Point> point, float pressure, bool wet) {
    if (!enabled) return;
    if (!point || pressure <= liftPressure) {
        // A lift ends only the kind of contact it belongs to.
        if (!last_ || last_->wet != wet) return;
        last_.reset();
        if (stream_) {
            std::lock_guard guard(stream_->lock);
            stream_->input.speed = 0;
        }
        return;
    }
    double now = services_.media->uptime();
    bool fresh = !last_ || last_->wet != wet;
    float speed = 0;
    if (!fresh) {
        float dx = (*point)[0] - last_->point[0];
        float dy = (*point)[1] - last_->point[1];
        float d = std::sqrt(dx * dx + dy * dy);
        if (d <= 0.00001f) return;
        double dt = now - last_->time;
        double clamped = dt < 0.002 ? 0.002 : std::min(dt, 0.1);
        // Full pressure at 2.2 glass units a second or faster is full speed.
        speed = std::min(pressure, 1.0f) * std::min(std::sqrt(d / (2.2f * static_cast<float>(clamped))), 1.0f);
    }
    last_ = Contact{*point, now, wet};
    idleAt_ = services_.media->uptime() + idleTime;
    ensureStream();
    {
        std::lock_guard guard(stream_->lock);
        stream_->input.wet = wet;
        stream_->input.touch = stream_->input.touch || fresh;
        stream_->input.speed = speed;
    }
}

void NoteSounds::arrive() {
    if (!enabled) return;
    idleAt_ = services_.media->uptime() + idleTime;
    ensureStream();
    std::lock_guard guard(stream_->lock);
    stream_->input.arrival = true;
}

void NoteSounds::sent() {
    if (!enabled) return;
    idleAt_ = services_.media->uptime() + idleTime;
    ensureStream();
    std::lock_guard guard(stream_->lock);
    stream_->input.sent = true;
}

void NoteSounds::stop() {
    last_.reset();
    closeStream();
}

void NoteSounds::ensureStream() {
    if (stream_) return;
    auto stream = std::make_shared<Stream>();
    stream_ = stream;
    platform::AudioOutput* output = services_.output;
    services_.worker([stream, output] {
        {
            // Closed before it could start: the device is never opened.
            std::lock_guard guard(stream->lock);
            if (stream->input.quiet) return;
        }
        Stream* raw = stream.get();
        auto engine = output->open(NoteVoice::sampleRate, [raw](float* samples, int frames) { raw->render(samples, frames); });
        // No device, or one that will not start: this period stays silent until it is closed.
        if (!engine || !engine->start()) return;
        stream->engine = std::move(engine);
    });
    checkIdle();
}

void NoteSounds::checkIdle() {
    if (!stream_) return;
    double left = idleAt_ - services_.media->uptime();
    if (left <= 0) {
        closeStream();
        return;
    }
    std::weak_ptr<bool> weak = alive_;
    std::weak_ptr<Stream> same = stream_;
    services_.loop->after(left, [this, weak, same] {
        auto alive = weak.lock();
        auto stream = same.lock();
        if (!alive || !*alive || !stream || stream != stream_) return;
        checkIdle();
    });
}

void NoteSounds::closeStream() {
    if (!stream_) return;
    std::shared_ptr<Stream> stream = std::move(stream_);
    {
        std::lock_guard guard(stream->lock);
        stream->input = NoteSoundInput{};
        stream->input.quiet = true;
    }
    // The voice fades out before the device stops; the stream lives until then.
    Worker worker = services_.worker;
    services_.loop->after(closeDelay, [stream, worker] {
        worker([stream] {
            if (stream->engine) stream->engine->stop();
            stream->engine.reset();
        });
    });
}

} // namespace fernlow::wallpaper
