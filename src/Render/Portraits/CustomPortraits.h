#pragma once

#include "Render/Gpu/GPU.h"
#include "Render/Portraits/PortraitImage.h"

#include "SceneBase/SheepLook.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace fernlow::render {

class WardrobeStudio;

// The portraits of sheep looks that have no pre-drawn picture (custom wool or scarf colours), rendered off screen
// and kept. One service for the whole process: its requests run one at a time on its own thread, with a GPU
// context of its own, so that a portrait never waits on or delays a frame of the meadow, and the main thread never
// waits for a portrait.
class CustomPortraits {
public:
    using Completion = std::function<void(std::optional<PortraitImage>)>;
    // Makes the studio's context; the default makes a headless one. Null means there is none to be had.
    using ContextMaker = std::function<std::shared_ptr<GPU>()>;

    // At most this many portraits are kept; the least recently asked for goes first.
    static constexpr std::size_t cacheLimit = 8;

    // The one instance, made on first use and never released.
    static CustomPortraits& shared();

    // The studio and its context are let go of once no request has come for this long: a software rasteriser's
    // context alone holds some 25 MiB. Zero lets them go as soon as the queue is empty.
    static constexpr double idleRelease = 20.0;

    explicit CustomPortraits(ContextMaker makeContext = {}, double releaseAfter = idleRelease);
    ~CustomPortraits();
    CustomPortraits(const CustomPortraits&) = delete;
    CustomPortraits& operator=(const CustomPortraits&) = delete;

    // The portrait of a look, handed to `done` on the portrait thread (hop to the main loop from there): nothing
    // when the request was cancelled through `stop` before it rendered, when no studio can be made, or when the
    // rendering failed. Nothing is cached for a failed request, so the next one tries again.
    void image(const scene::SheepLook& look, std::stop_token stop, Completion done);
    std::future<std::optional<PortraitImage>> image(const scene::SheepLook& look, std::stop_token stop = {});

    // "a041-16763739-0": the look's picture name, its wool colour and its scarf colour (0 with the scarf off).
    static std::string key(const scene::SheepLook& look);

    // For tests: how many renders ran, how many studios were tried.
    int renders() const;
    int studioAttempts() const;

private:
    struct Request {
        scene::SheepLook look;
        std::stop_token stop;
        Completion done;
    };

    void run();
    void letGoOfStudio();
    std::optional<PortraitImage> serve(const Request& request);
    const PortraitImage* cached(const std::string& key);
    void keep(const std::string& key, PortraitImage image);

    ContextMaker makeContext_;
    double releaseAfter_;
    // Worker-thread state: only the portrait thread touches these.
    std::shared_ptr<GPU> gpu_;
    std::unique_ptr<WardrobeStudio> studio_;
    bool studioTried_ = false;
    std::list<std::pair<std::string, PortraitImage>> cache_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Request> requests_;
    bool stopping_ = false;
    int renders_ = 0;
    int studioAttempts_ = 0;
    std::thread worker_;
};

} // namespace fernlow::render
