/*
 * Renders sheep portraits on one worker thread, in the order they were asked for. The image calls
 * queue a request and wake the worker; run takes it off the queue, serve answers it from the cache
 * or the studio, and the completion then runs on the worker. lock_ guards the queue, the stop flag
 * and the two counters. The studio, its context and the cache are used without it, because only
 * the worker touches them.
 */
#include "Render/Portraits/CustomPortraits.h"

#include "Render/Portraits/WardrobeStudio.h"

#include <malloc.h>

#include <chrono>
#include <utility>

namespace fernlow::render {

CustomPortraits& CustomPortraits::shared() {
    // Never released: the portrait thread may still be rendering when the process ends.
    static CustomPortraits* service = new CustomPortraits();
    return *service;
}

CustomPortraits::CustomPortraits(ContextMaker makeContext, double releaseAfter)
    : makeContext_(std::move(makeContext)), releaseAfter_(releaseAfter) {
    if (!makeContext_) {
        makeContext_ = [] {
            auto made = GPU::makeHeadless();
            return made ? std::move(made).value() : nullptr;
        };
    }
    // Started last, since the worker reads makeContext_ without the lock.
    worker_ = std::thread([this] { run(); });
}

CustomPortraits::~CustomPortraits() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The join waits for requests already queued: run leaves its loop only when the queue is
    // empty.
    if (worker_.joinable()) worker_.join();
}

// A look without a scarf puts 0 in the last place whatever its scarf colour says, so looks that
// differ only in an unseen colour share one picture.
std::string CustomPortraits::key(const scene::SheepLook& look) {
    return look.portrait() + "-" + std::to_string(look.woolColor()) + "-" +
           (look.scarf ? std::to_string(look.scarfColor()) : std::string("0"));
}

void CustomPortraits::image(const scene::SheepLook& look, std::stop_token stop, Completion done) {
    {
        std::lock_guard guard(lock_);
        requests_.push_back(Request{look, std::move(stop), std::move(done)});
    }
    wake_.notify_one();
}

// The callback shares ownership of the promise, so the answer can come after this call has
// returned. Waiting on the future inside a completion would deadlock, as the worker that must
// fulfil it is the one waiting.
std::future<std::optional<PortraitImage>> CustomPortraits::image(const scene::SheepLook& look, std::stop_token stop) {
    auto promise = std::make_shared<std::promise<std::optional<PortraitImage>>>();
    std::future<std::optional<PortraitImage>> result = promise->get_future();
    image(look, std::move(stop), [promise](std::optional<PortraitImage> portrait) {
        promise->set_value(std::move(portrait));
    });
    return result;
}

int CustomPortraits::renders() const {
    std::lock_guard guard(lock_);
    return renders_;
}

int CustomPortraits::studioAttempts() const {
    std::lock_guard guard(lock_);
    return studioAttempts_;
}

void CustomPortraits::letGoOfStudio() {
    if (!studio_) return;
    // The studio goes before the context it was made with.
    studio_.reset();
    gpu_.reset();
    // A studio that was made may be made again; one that could not be made is not tried again.
    studioTried_ = false;
    // Freed heap memory may stay with the process; this asks the allocator to hand it back to the
    // system.
    malloc_trim(0);
}

void CustomPortraits::run() {
    while (true) {
        Request request;
        {
            std::unique_lock guard(lock_);
            const auto ready = [&] { return stopping_ || !requests_.empty(); };
            // The wait is timed only while there is a studio to release. With releaseAfter_ at 5,
            // five seconds without a request free it, and the next wait has no limit.
            if (studio_ && releaseAfter_ > 0) {
                if (!wake_.wait_for(guard, std::chrono::duration<double>(releaseAfter_), ready)) {
                    // Unlocked first, so that callers can queue requests while the studio is torn
                    // down.
                    guard.unlock();
                    letGoOfStudio();
                    continue;
                }
            } else {
                wake_.wait(guard, ready);
            }
            // The wait ended with nothing queued, which means the service is stopping.
            if (requests_.empty()) break;
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        std::optional<PortraitImage> portrait = serve(request);
        if (releaseAfter_ <= 0) {
            // Decided before the requester hears back, so that what it asks next finds the studio gone.
            bool idle;
            {
                std::lock_guard guard(lock_);
                idle = requests_.empty();
            }
            if (idle) letGoOfStudio();
        }
        if (request.done) request.done(std::move(portrait));
    }
    // The context is current on this thread only; the studio and the context go with it.
    studio_.reset();
    gpu_.reset();
}

std::optional<PortraitImage> CustomPortraits::serve(const Request& request) {
    if (request.stop.stop_requested()) return std::nullopt;
    const std::string name = key(request.look);
    // Looked up before any studio is made: the cache outlives a released studio, so a repeated
    // look needs no new context.
    if (const PortraitImage* found = cached(name)) return *found;

    if (!studioTried_) {
        // Set before the attempt, so a failure is remembered: letGoOfStudio returns early without
        // a studio and leaves the flag alone.
        studioTried_ = true;
        {
            std::lock_guard guard(lock_);
            ++studioAttempts_;
        }
        gpu_ = makeContext_();
        if (gpu_) studio_ = WardrobeStudio::make(gpu_);
    }
    if (!studio_) return std::nullopt;
    // Making the context and studio can take a while, so a request withdrawn meanwhile is dropped
    // before rendering.
    if (request.stop.stop_requested()) return std::nullopt;

    std::optional<WardrobeStudio::Picture> picture = studio_->sheep(request.look);
    {
        std::lock_guard guard(lock_);
        ++renders_;
    }
    // The attempt has been counted, but a failure is not cached, so the same look is rendered
    // afresh next time.
    if (!picture) return std::nullopt;
    PortraitImage image = WardrobeStudio::bitmap(*picture);
    keep(name, image);
    return image;
}

// The pointer leads into the list and holds only until that entry is evicted, so serve copies the
// picture at once.
const PortraitImage* CustomPortraits::cached(const std::string& name) {
    for (auto entry = cache_.begin(); entry != cache_.end(); ++entry) {
        if (entry->first != name) continue;
        // Asked for again: it is the last to go.
        cache_.splice(cache_.begin(), cache_, entry);
        return &cache_.front().second;
    }
    return nullptr;
}

void CustomPortraits::keep(const std::string& name, PortraitImage image) {
    // New pictures enter at the front and hits move there, which leaves the least recently used at
    // the back for eviction.
    cache_.emplace_front(name, std::move(image));
    while (cache_.size() > cacheLimit) cache_.pop_back();
}

} // namespace fernlow::render
