// The screen host's meadow: taking it from the plate cache or a draft, waiting in the bake queue, the pass loop,
// installing a meadow, the reveal, the theme switch in place and leaving window-only mode.

#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "Platform/Log.h"
#include "Platform/SerialQueue.h"
#include "Platform/StoreNotice.h"
#include "Render/Bake/BakerMemory.h"
#include "Scene/Pasture/PastureControls.h"
#include "Wallpaper/Hosting/Screen/BakeQueue.h"
#include "Wallpaper/DesktopPicture/DesktopPicture.h"
#include "Wallpaper/Bake/MeadowBakery.h"

#include <cstdio>

namespace fernlow::wallpaper {

const scene::Theme& ScreenHost::themeToBake() const { return pendingWeather_ ? *pendingWeather_ : theme_; }

void ScreenHost::prepareMeadow(const std::optional<SceneSource>& draft) {
    const scene::Theme& theme = themeToBake();
    if (std::optional<render::Meadow> cached = env_.bakery->cached(bakeSettings_, theme)) {
        install(*cached, false);
        return;
    }
    bakeProgress_ = 0.0f;
    // The main window's preview of the same scene at the same size is shown while the real bake runs.
    if (draft && draft->theme == theme && draft->size == pointSize_) install(draft->meadow, true);
    if (onBakeProgress) onBakeProgress();
    env_.bakeQueue->join(*this, isPrimary());
    if (env_.bakeQueue->isFirst(*this)) beginBake();
}

void ScreenHost::beginBake() {
    if (invalidated_) return;
    if (!render::BakerMemory::planNow(bakeSettings_).fits) {
        // A bake the kernel would end half way tells nobody anything: the user hears why, and the host keeps its
        // place in the queue and looks at the memory again a little later.
        platform::StoreNotice::publish({platform::StoreNotice::Store::meadow, platform::StoreNotice::Kind::notBaked,
                                        platform::StoreNotice::Cause::memoryShort, {}, std::nullopt});
        std::weak_ptr<ScreenHost> weakHost = weak_from_this();
        passRetry_ = env_.loop->after(memoryRetry, [weakHost] {
            auto host = weakHost.lock();
            if (!host || host->bake_) return;
            host->passRetry_ = platform::RunLoop::noTimer;
            if (host->env_.bakeQueue->isFirst(*host)) host->beginBake();
        });
        return;
    }
    bake_ = env_.bakery->start(bakeSettings_, themeToBake());
    bakeStarted_ = env_.wallClock().now();
    std::weak_ptr<ScreenHost> weakHost = weak_from_this();
    std::weak_ptr<MeadowBake> weakBake = bake_;
    // A bake that goes on by itself only tells the host how far it is; one that cannot is fed pass by pass.
    const bool runs = bake_->run([weakHost, weakBake] {
        auto host = weakHost.lock();
        auto bake = weakBake.lock();
        if (!host || !bake || host->bake_ != bake || host->invalidated_) return;
        host->bakeAdvanced();
        if (host->bake_ == bake && bake->isComplete()) host->finishBake();
    });
    if (!runs) bakeNextPass();
}

void ScreenHost::bakeAdvanced() {
    bakeProgress_ = bake_->progress();
    // A screen with nothing of this theme to show takes the bake's draft; the finished set replaces it in place,
    // the scene going on as it was.
    if (std::optional<render::Meadow> draft = bake_->takeDraft(); draft && (!meadow_ || pendingWeather_)) {
        install(*draft, true);
    }
    if (onBakeProgress) onBakeProgress();
}

void ScreenHost::bakeNextPass() {
    if (!bake_ || invalidated_) return;
    std::weak_ptr<ScreenHost> weakHost = weak_from_this();
    std::weak_ptr<MeadowBake> weakBake = bake_;
    // A continuation of a bake that was cancelled or replaced since finds another bake (or none) and stops.
    auto current = [weakHost, weakBake]() -> std::shared_ptr<ScreenHost> {
        auto host = weakHost.lock();
        auto bake = weakBake.lock();
        if (!host || !bake || host->bake_ != bake) return nullptr;
        return host;
    };

    if (!bake_->isComplete()) {
        platform::RunLoop* loop = env_.loop;
        bool encoded = bake_->encodePass([loop, current] {
            loop->after(passGap, [current] {
                auto host = current();
                if (!host) return;
                host->bakeAdvanced();
                host->bakeNextPass();
            });
        });
        if (!encoded) {
            // The GPU took no pass: the bake keeps its place and tries again, rather than leaving the screen empty.
            passRetry_ = env_.loop->after(passRetry, [current] {
                auto host = current();
                if (!host) return;
                host->passRetry_ = platform::RunLoop::noTimer;
                host->bakeNextPass();
            });
        }
        return;
    }
    finishBake();
}

void ScreenHost::finishBake() {
    render::Meadow meadow = bake_->meadow();
    bake_->store();
    char message[160];
    std::snprintf(message, sizeof message, "Meadow of %s (%dx%d, %s) baked in %.1f s", screen_.name.c_str(),
                  bakeSettings_.width, bakeSettings_.height, bake_->theme().id.c_str(),
                  env_.wallClock().now() - bakeStarted_);
    platform::logInfo("wallpaper", message);
    bake_.reset();
    bakeProgress_.reset();
    leaveBakeQueue();
    install(meadow, false);
    if (onBakeProgress) onBakeProgress();
}

void ScreenHost::leaveBakeQueue() { env_.bakeQueue->leave(*this); }

void ScreenHost::cancelBake() {
    bake_.reset();
    leaveBakeQueue();
    bakeProgress_.reset();
    if (passRetry_ != platform::RunLoop::noTimer) {
        env_.loop->cancel(std::exchange(passRetry_, platform::RunLoop::noTimer));
    }
}

void ScreenHost::install(const render::Meadow& meadow, bool draft) {
    if (invalidated_) return;
    isDraft_ = draft;
    if (pendingWeather_) {
        // The scene's look and the meadow behind it change in the same frame.
        theme_ = *pendingWeather_;
        if (scene::PastureControls* controls = pastureControls()) controls->changeWeather(theme_);
        pendingWeather_.reset();
    }
    meadow_ = meadow;
    if (revealed_) {
        renderFrame(mediaNow(), true);
        if (!draft) makeStill();
    } else {
        reveal();
    }
}

void ScreenHost::reveal() {
    if (windowOnly_ || revealed_ || invalidated_) return;
    revealed_ = true;
    if (!clock_) {
        std::weak_ptr<ScreenHost> weak = weak_from_this();
        clock_ = std::make_unique<FrameClock>(*env_.loop, env_.mediaClock(), [weak](double now) {
            if (auto host = weak.lock()) host->tick(now);
        });
        // May pause the clock at once: a covered screen shows its first frame and then waits.
        applyPace();
    }
    renderFrame(mediaNow(), true);
    fade_.start(WindowFade::revealSeconds, [this](double alpha) { surface_->setAlpha(alpha); });
    // Turning the follow mode on later asks for the still itself, so no timer waits while it is off.
    if (env_.desktopFollows && env_.desktopFollows()) stillAfter(stillDelay);
}

void ScreenHost::stillAfter(double seconds) {
    if (stillTimer_ != platform::RunLoop::noTimer) env_.loop->cancel(stillTimer_);
    std::weak_ptr<ScreenHost> weak = weak_from_this();
    stillTimer_ = env_.loop->after(seconds, [weak] {
        if (auto host = weak.lock()) {
            host->stillTimer_ = platform::RunLoop::noTimer;
            host->makeStill();
        }
    });
}

void ScreenHost::waitForStills() {
    if (stillQueue_) stillQueue_->waitUntilIdle();
}

void ScreenHost::makeStill() {
    if (invalidated_ || isDraft_ || !clock_ || !meadow_) return;
    if (!env_.desktopFollows || !env_.desktopFollows()) return;
    const int width = bakeSettings_.width;
    const int height = bakeSettings_.height;
    const std::filesystem::path url = DesktopPicture::stillURL(theme_, width, height);
    std::error_code error;
    if (std::filesystem::is_regular_file(url, error)) {
        if (onStill) onStill(url);
        return;
    }
    if (sim_->isDragging() || sim_->isLively()) {
        // A busy scene is never caught in the middle of a motion.
        stillAfter(stillRetry);
        return;
    }
    std::weak_ptr<ScreenHost> weak = weak_from_this();
    if (!stillQueue_) stillQueue_ = std::make_unique<platform::SerialQueue>("desktop-still");
    platform::RunLoop* loop = env_.loop;
    platform::SerialQueue* queue = stillQueue_.get();
    surface_->drawStill(sim_->frame(pixelScale_), *meadow_, width, height,
                        [weak, url, width, height, loop, queue](std::vector<std::uint8_t> bgra) {
                            if (!weak.lock()) return;
                            // Encoding a screen-sized JPEG takes a while; it is done off the main thread. The queue
                            // belongs to the host and finishes its work before the host is gone.
                            queue->async([weak, url, width, height, loop, bgra = std::move(bgra)] {
                                if (!DesktopPicture::writeStill(bgra, width, height, url)) return;
                                loop->post([weak, url] {
                                    if (auto host = weak.lock(); host && host->onStill) host->onStill(url);
                                });
                            });
                        });
}

void ScreenHost::switchWeather(const scene::Theme& theme, const std::optional<SceneSource>& prepared) {
    cancelBake();
    pendingWeather_.reset();
    if (theme == theme_ && meadow_ && !isDraft_) return;
    dropRing();
    pendingWeather_ = theme;
    if (!windowOnly_) prepareMeadow(prepared);
}

void ScreenHost::showOnDesktop(const std::optional<SceneSource>& prepared) {
    if (!windowOnly_ || invalidated_) return;
    prepareMeadow(prepared);
    windowOnly_ = false;
    surface_->orderFront();
    if (meadow_) reveal();
}

std::optional<ScreenHost::ReadyMeadow> ScreenHost::sceneSource() const {
    // The bake's own draft is too rough to stand for the scene anywhere else.
    if (pendingWeather_ || !meadow_ || meadow_->draft) return std::nullopt;
    return ReadyMeadow{*meadow_, pointSize_};
}

} // namespace fernlow::wallpaper
