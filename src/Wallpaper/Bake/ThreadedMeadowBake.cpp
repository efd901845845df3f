#include "Wallpaper/Bake/ThreadedMeadowBake.h"

#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "Wallpaper/Bake/GpuMeadowBake.h"

#include <atomic>
#include <utility>

namespace fernlow::wallpaper {

struct ThreadedMeadowBake::Work {
    // Touched on the bake thread only.
    std::unique_ptr<render::Baker> baker;
    // The pass issued ahead, not yet waited for.
    std::shared_ptr<render::CommandBuffer> inFlight;
    // The passes it counts (none when its scene pass could not be encoded).
    int inFlightPasses = 0;
    bool draftMade = false;
    // Set by the main thread when the bake is let go of.
    std::atomic<bool> cancelled{false};
};

ThreadedMeadowBake::ThreadedMeadowBake(std::shared_ptr<render::BakeThread> thread,
                                       std::shared_ptr<const render::GPU> mainGpu, platform::RunLoop& loop,
                                       const render::BakeSettings& settings, const scene::Theme& theme)
    : thread_(std::move(thread)), hold_(thread_->hold()), mainGpu_(std::move(mainGpu)), loop_(loop),
      settings_(settings), theme_(theme), work_(std::make_shared<Work>()) {}

ThreadedMeadowBake::~ThreadedMeadowBake() {
    *alive_ = false;
    work_->cancelled = true;
    // The baker's targets belong to the bake thread's context; they are released there, after any pass in flight.
    // The hold goes with this last task, and the thread's context with it once nothing else holds it.
    thread_->async([work = std::move(work_), hold = std::move(hold_)](const std::shared_ptr<const render::GPU>&) {
        // A pass issued ahead is finished before its targets go, so that no completion is left behind unrun.
        if (work->inFlight) work->inFlight->waitUntilCompleted();
        work->inFlight.reset();
        if (!work->baker) return;
        work->baker.reset();
        render::BakeThread::returnFreedMemory();
    });
}

bool ThreadedMeadowBake::isComplete() const { return fallback_ ? fallback_->isComplete() : complete_; }

float ThreadedMeadowBake::progress() const {
    if (fallback_) return fallback_->progress();
    return static_cast<float>(passesDone_) / static_cast<float>(std::max(settings_.passes, 1));
}

render::Meadow ThreadedMeadowBake::meadow() const {
    if (fallback_) return fallback_->meadow();
    return meadow_.value_or(render::Meadow{});
}

bool ThreadedMeadowBake::encodePass(std::function<void()> completion) {
    if (fallback_) return fallback_->encodePass(std::move(completion));
    if (complete_ || inFlight_) return false;
    inFlight_ = true;
    platform::RunLoop* loop = &loop_;
    std::weak_ptr<bool> alive = alive_;
    auto reply = [loop, alive, this, completion = std::move(completion)](Report report) mutable {
        loop->post([loop, alive, this, report = std::move(report), completion = std::move(completion)]() mutable {
            if (alive.expired()) return;
            const bool encoded = report.encoded;
            apply(std::move(report));
            if (fallback_) {
                // The pass asked for is encoded on the main thread now; when even that is refused, the caller is
                // told at once and asks again.
                auto shared = std::make_shared<std::function<void()>>(std::move(completion));
                if (!fallback_->encodePass([shared] { if (*shared) (*shared)(); }) && *shared) (*shared)();
                return;
            }
            if (!completion) return;
            if (encoded) {
                completion();
            } else {
                // The GPU gave no command buffer: the bake keeps its place and is asked again a little later.
                loop->after(1.0, std::move(completion));
            }
        });
    };
    thread_->async([work = work_, settings = settings_, theme = theme_,
                    reply = std::move(reply)](const std::shared_ptr<const render::GPU>& gpu) mutable {
        Report report;
        if (!gpu) {
            reply(std::move(report));
            return;
        }
        report.ranOnThread = true;
        if (work->cancelled) return;
        if (!work->baker) work->baker = std::make_unique<render::Baker>(gpu, settings, theme);
        render::Baker& baker = *work->baker;
        // The next pass goes in before the wait for the one in flight, so that its vertex work overlaps that pass's
        // pixels; the last one, which resolves the plates, is waited for at once.
        const int before = baker.passesDone();
        std::shared_ptr<render::CommandBuffer> next = baker.encode(1);
        if (work->inFlight) {
            // Waiting here is what the thread is for: the main loop goes on meanwhile.
            work->inFlight->waitUntilCompleted();
            work->inFlight.reset();
            report.encoded = true;
        }
        if (next) {
            report.encoded = true;
            if (baker.isComplete()) {
                next->waitUntilCompleted();
            } else {
                work->inFlight = std::move(next);
                work->inFlightPasses = baker.passesDone() - before;
            }
        }
        if (!work->draftMade && !baker.isComplete() && settings.passes > draftPasses &&
            baker.passesDone() >= draftPasses) {
            work->draftMade = true;
            if (std::optional<render::Baker::Draft> draft = baker.encodeDraft()) {
                // The draft's resolve follows the pass in flight in the command stream: both are done after this.
                draft->commands->waitUntilCompleted();
                if (draft->commands->status() == render::CommandBuffer::Status::completed) {
                    report.draft = std::move(draft->meadow);
                }
            }
        }
        report.passesDone = baker.passesDone() - (work->inFlight ? work->inFlightPasses : 0);
        report.complete = baker.isComplete() && !work->inFlight;
        report.sound = baker.isSound();
        if (report.complete) {
            report.meadow = baker.meadow();
            // The pass targets, shadow maps and means are not part of the plate set: they go now, not when the
            // host lets go of the bake.
            work->baker.reset();
            render::BakeThread::returnFreedMemory();
        }
        reply(std::move(report));
    });
    return true;
}

void ThreadedMeadowBake::apply(Report report) {
    inFlight_ = false;
    if (!report.ranOnThread) {
        // The thread has no context: the bake starts again on the main thread.
        fallback_ = std::make_unique<GpuMeadowBake>(mainGpu_, loop_, settings_, theme_);
        return;
    }
    passesDone_ = report.passesDone;
    complete_ = report.complete;
    sound_ = report.sound;
    if (report.meadow) meadow_ = std::move(report.meadow);
    if (report.draft && !complete_) draft_ = std::move(report.draft);
    if (complete_) draft_.reset();
}

std::optional<render::Meadow> ThreadedMeadowBake::takeDraft() {
    if (fallback_) return std::nullopt;
    return std::exchange(draft_, std::nullopt);
}

void ThreadedMeadowBake::store() {
    if (fallback_) {
        fallback_->store();
        return;
    }
    // A bake whose passes went wrong is shown once and baked again next time rather than kept.
    if (!complete_ || !sound_ || !meadow_) return;
    thread_->async([meadow = *meadow_, settings = settings_, theme = theme_,
                    hold = hold_](const std::shared_ptr<const render::GPU>& gpu) {
        if (!gpu) return;
        // The read-back copies go to the cache's writer; what this thread held of them goes back now.
        render::PlateCache::store(meadow, settings, theme);
        render::BakeThread::returnFreedMemory();
    });
}

} // namespace fernlow::wallpaper
