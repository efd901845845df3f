#pragma once

#include "Platform/AudioOutput.h"
#include "Platform/Clock.h"
#include "Platform/RunLoop.h"
#include "Wallpaper/NoteSounds/NoteSoundInput.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace fernlow::wallpaper {

// Every sound of the sheep notes, synthesised: the pen scratching the glass, the sheep's tongue on it, the chime of
// a sheep arriving and the two-note chime of a sent note. The output opens on the first sound and closes by itself
// one second after the last input, so an idle program holds no audio device. The calls come from the main thread;
// the device is opened and closed on a serial worker; samples are made on the audio thread, which meets the main
// thread only at the input, under a lock the audio thread merely tries.
class NoteSounds {
public:
    using Point = std::array<float, 2>;
    // Runs device work in order, off the main thread.
    using Worker = std::function<void(std::function<void()>)>;

    struct Services {
        platform::RunLoop* loop = nullptr;      // the main loop unless set
        const platform::Clock* media = nullptr; // the loop's clock unless set
        platform::AudioOutput* output = nullptr; // the process's output unless set
        Worker worker;                           // the shared "Wendle.note.output" worker unless set
    };

    // Seconds the output stays open after the last input, and from a close to the device stopping (the voice fades
    // out in about 14 ms before it).
    static constexpr double idleTime = 1.0;
    static constexpr double closeDelay = 0.055;
    // A contact at this pressure or lower is a lift.
    static constexpr float liftPressure = 0.12f;

    NoteSounds();
    explicit NoteSounds(Services services);
    ~NoteSounds();
    NoteSounds(const NoteSounds&) = delete;
    NoteSounds& operator=(const NoteSounds&) = delete;

    // The pen tip in paper units (none: lifted).
    void pen(std::optional<Point> point);
    // The tongue on the glass in glass units (none: lifted).
    void tongue(std::optional<Point> point, float pressure = 1);
    void arrive();
    void sent();
    // Closes the output at once.
    void stop();

    bool enabled = true;

    // For tests: whether an output period is open, and what waits for the audio thread.
    bool hasStream() const { return stream_ != nullptr; }
    NoteSoundInput pendingInput() const;

private:
    struct Stream;

    void stroke(std::optional<Point> point, float pressure, bool wet);
    void ensureStream();
    void checkIdle();
    void closeStream();

    Services services_;
    struct Contact {
        Point point;
        double time;
        bool wet;
    };
    std::optional<Contact> last_;
    std::shared_ptr<Stream> stream_;
    double idleAt_ = 0;
    // Lets a late idle check know its sound object is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace fernlow::wallpaper
