#include "Wallpaper/Bake/ThreadedMeadowBake.h"

#include "Platform/Log.h"
#include "Render/Bake/Baker.h"
#include "Render/Bake/PlateCache.h"
#include "Wallpaper/Bake/GpuMeadowBake.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
    // Written by the bake thread after each pass, read anywhere.
    std::atomic<int> passesFinished{0};
    // Set by the main thread when the bake is let go of.
    std::atomic<bool> cancelled{false};
    // Where the thread's time went, in seconds, for the log line of a finished bake: issuing the passes (on a
    // software rasteriser this is their vertex work), waiting for the GPU, the draft, and the whole span from the
    // first pass; what is left of the span the thread spent between passes.
    std::chrono::steady_clock::time_point firstPass;
    double issuing = 0;
    double waiting = 0;
    double drafting = 0;
};

namespace {

double secondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

} // namespace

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
    // A running bake feeds itself, on the thread or through its fallback.
    if (running_) return false;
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
                loop->after(retryDelay, std::move(completion));
            }
        });
    };
    thread_->async([work = work_, settings = settings_, theme = theme_,
                    reply = std::move(reply)](const std::shared_ptr<const render::GPU>& gpu) mutable {
        if (std::optional<Report> report = bakeStep(*work, gpu, settings, theme)) reply(std::move(*report));
    });
    return true;
}

struct ThreadedMeadowBake::Runner {
    std::shared_ptr<Work> work;
    render::BakeSettings settings;
    scene::Theme theme;
    // Outlives the task: the bake holds the thread while it lives, and a bake let go of stops queueing here.
    render::BakeThread* thread;
    std::function<void(Report)> post;

    void operator()(const std::shared_ptr<const render::GPU>& gpu) const {
        std::optional<Report> report = bakeStep(*work, gpu, settings, theme);
        if (!report) return;
        // The next pass is queued before this one's report goes up, so the thread never waits for the main loop;
        // tasks queued meanwhile (a finished bake's store, another meadow's pass) take their turn in between.
        if (report->ranOnThread && report->encoded && !report->complete && !work->cancelled) thread->async(*this);
        post(std::move(*report));
    }
};

std::optional<ThreadedMeadowBake::Report> ThreadedMeadowBake::bakeStep(Work& work,
                                                                      const std::shared_ptr<const render::GPU>& gpu,
                                                                      const render::BakeSettings& settings,
                                                                      const scene::Theme& theme) {
    Report report;
    if (!gpu) return report;
    report.ranOnThread = true;
    if (work.cancelled) return std::nullopt;
    if (!work.baker) {
        work.firstPass = std::chrono::steady_clock::now();
        work.baker = std::make_unique<render::Baker>(gpu, settings, theme);
    }
    render::Baker& baker = *work.baker;
    // The next pass goes in before the wait for the one in flight, so that its vertex work overlaps that pass's
    // pixels; the last one, which resolves the plates, is waited for at once.
    const int before = baker.passesDone();
    auto mark = std::chrono::steady_clock::now();
    std::shared_ptr<render::CommandBuffer> next = baker.encode(1);
    work.issuing += secondsSince(mark);
    mark = std::chrono::steady_clock::now();
    if (work.inFlight) {
        // Waiting here is what the thread is for: the main loop goes on meanwhile.
        work.inFlight->waitUntilCompleted();
        work.inFlight.reset();
        report.encoded = true;
    }
    if (next) {
        report.encoded = true;
        if (baker.isComplete()) {
            next->waitUntilCompleted();
        } else {
            work.inFlight = std::move(next);
            work.inFlightPasses = baker.passesDone() - before;
        }
    }
    work.waiting += secondsSince(mark);
    if (!work.draftMade && !baker.isComplete() && settings.passes > draftPasses && baker.passesDone() >= draftPasses) {
        work.draftMade = true;
        const auto draftFrom = std::chrono::steady_clock::now();
        if (std::optional<render::Baker::Draft> draft = baker.encodeDraft()) {
            // The draft's resolve follows the pass in flight in the command stream: both are done after this.
            draft->commands->waitUntilCompleted();
            if (draft->commands->status() == render::CommandBuffer::Status::completed) {
                report.draft = std::move(draft->meadow);
            }
        }
        work.drafting += secondsSince(draftFrom);
    }
    report.passesDone = baker.passesDone() - (work.inFlight ? work.inFlightPasses : 0);
    report.complete = baker.isComplete() && !work.inFlight;
    report.sound = baker.isSound();
    work.passesFinished = report.passesDone;
    if (report.complete) {
        const double span = secondsSince(work.firstPass);
        char line[200];
        std::snprintf(line, sizeof line,
                      "Bake of %d passes at %dx%d on the bake thread: %.1f s, issuing %.1f s, waiting for the GPU "
                      "%.1f s, the draft %.1f s, between passes %.1f s",
                      settings.passes, settings.width, settings.height, span, work.issuing, work.waiting,
                      work.drafting, std::max(0.0, span - work.issuing - work.waiting - work.drafting));
        platform::logInfo("wallpaper", line);
        report.meadow = baker.meadow();
        // The pass targets, shadow maps and means are not part of the plate set: they go now, not when the host
        // lets go of the bake.
        work.baker.reset();
        render::BakeThread::returnFreedMemory();
    }
    return report;
}

bool ThreadedMeadowBake::run(std::function<void()> progress) {
    if (complete_ || inFlight_ || running_) return false;
    running_ = true;
    progress_ = std::move(progress);
    if (fallback_) {
        feedFallback();
    } else {
        queueRun();
    }
    return true;
}

void ThreadedMeadowBake::queueRun() {
    platform::RunLoop* loop = &loop_;
    std::weak_ptr<bool> alive = alive_;
    auto post = [loop, alive, this](Report report) {
        loop->post([alive, this, report = std::move(report)]() mutable {
            if (!alive.expired()) advance(std::move(report));
        });
    };
    thread_->async(Runner{work_, settings_, theme_, thread_.get(), std::move(post)});
}

void ThreadedMeadowBake::advance(Report report) {
    const bool encoded = report.encoded;
    const bool onThread = report.ranOnThread;
    apply(std::move(report));
    if (!onThread) {
        feedFallback();
        return;
    }
    if (!encoded) {
        // The GPU gave no command buffer: the thread stopped, and goes on a little later from where it was.
        std::weak_ptr<bool> alive = alive_;
        loop_.after(retryDelay, [alive, this] {
            if (!alive.expired()) queueRun();
        });
        return;
    }
    notify();
}

void ThreadedMeadowBake::feedFallback() {
    if (!fallback_ || fallback_->isComplete()) return;
    std::weak_ptr<bool> alive = alive_;
    auto again = [alive, this] {
        if (!alive.expired()) feedFallback();
    };
    platform::RunLoop* loop = &loop_;
    const bool encoded = fallback_->encodePass([alive, this, loop, again] {
        if (alive.expired()) return;
        // A short gap gives the main loop its turn between passes baked on the main thread.
        loop->after(fallbackGap, again);
        notify();
    });
    if (!encoded) loop_.after(retryDelay, again);
}

void ThreadedMeadowBake::notify() {
    // The caller may let go of this bake from its progress, and with it of progress_.
    std::function<void()> progress = progress_;
    if (progress) progress();
}

int ThreadedMeadowBake::passesFinished() const { return work_->passesFinished.load(); }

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
        const auto from = std::chrono::steady_clock::now();
        render::PlateCache::store(meadow, settings, theme);
        render::BakeThread::returnFreedMemory();
        char line[120];
        std::snprintf(line, sizeof line, "Meadow plates read back for the plate cache in %.2f s", secondsSince(from));
        platform::logInfo("wallpaper", line);
    });
}

} // namespace fernlow::wallpaper
