#pragma once

#include "Platform/RunLoop.h"
#include "Render/Bake/BakeSettings.h"
#include "Render/Bake/BakeThread.h"
#include "Render/Gpu/GPU.h"
#include "Wallpaper/Bake/MeadowBake.h"

#include <functional>
#include <memory>
#include <optional>

namespace fernlow::wallpaper {

class GpuMeadowBake;

// One bake on the bake thread: the baker is made, fed pass by pass, read out and stored there, and only the
// finished plate set comes back to the main thread, so the main thread never issues a bake draw or waits for one.
// A bake that runs by itself (run) goes on from pass to pass on the bake thread and posts only its progress to the
// main loop: the main thread, composing a draft's frames on the same software rasteriser, is often slow to take a
// report, and a pass asked for from there would wait for it. A bake fed with encodePass posts each pass's completion.
//
// On a software rasteriser the thread that issues a pass's draws does its vertex work, and the rasteriser's own
// threads then fill the pixels while the issuing thread waits. So every task issues the next pass before it waits for
// the one in flight: the vertex work of one pass overlaps the pixels of the one before. After the first few passes a
// draft is resolved into plates of its own and handed up once (takeDraft), so that a screen with nothing to show has
// a meadow within seconds; the finished set replaces it in place. Should the bake thread have no GPU
// context, the bake goes on on the main thread instead, as a GpuMeadowBake.
class ThreadedMeadowBake final : public MeadowBake {
public:
    // Passes after which a draft is resolved, for bakes of more passes than that: a few seconds of a software
    // rasteriser's work at a screen's size, against a minute or more for the whole bake.
    static constexpr int draftPasses = 2;
    // Seconds before a pass the GPU gave no command buffer for is asked for again.
    static constexpr double retryDelay = 1.0;
    // Seconds between passes baked on the main thread, for the main loop's turn.
    static constexpr double fallbackGap = 0.006;

    ThreadedMeadowBake(std::shared_ptr<render::BakeThread> thread, std::shared_ptr<const render::GPU> mainGpu,
                       platform::RunLoop& loop, const render::BakeSettings& settings, const scene::Theme& theme);
    // The baker is let go of on the bake thread; a pass still queued for it is skipped.
    ~ThreadedMeadowBake() override;

    const scene::Theme& theme() const override { return theme_; }
    bool isComplete() const override;
    float progress() const override;
    bool encodePass(std::function<void()> completion) override;
    bool run(std::function<void()> progress) override;
    render::Meadow meadow() const override;
    std::optional<render::Meadow> takeDraft() override;
    void store() override;

    // Passes the bake thread has finished, read on any thread: ahead of progress() while the main loop has not yet
    // taken their reports (none for a bake that went on on the main thread).
    int passesFinished() const;

private:
    // What the bake thread owns; shared with its tasks, which may outlive this object.
    struct Work;
    // The task of a bake that runs by itself: one pass, then it queues itself again.
    struct Runner;
    // What a pass tells the main thread.
    struct Report {
        bool ranOnThread = false;
        bool encoded = false;
        int passesDone = 0;
        bool complete = false;
        bool sound = true;
        std::optional<render::Meadow> meadow;
        std::optional<render::Meadow> draft;
    };

    // One pass on the bake thread; none when the bake was let go of (nothing is reported then).
    static std::optional<Report> bakeStep(Work& work, const std::shared_ptr<const render::GPU>& gpu,
                                          const render::BakeSettings& settings, const scene::Theme& theme);
    void apply(Report report);
    // Sets the bake thread going on the passes that remain.
    void queueRun();
    // A running bake's report, on the main thread.
    void advance(Report report);
    // A running bake whose thread has no context goes on pass by pass on the main thread.
    void feedFallback();
    // Tells the caller of run; this bake may be gone afterwards.
    void notify();

    std::shared_ptr<render::BakeThread> thread_;
    // Keeps the bake thread's context until the bake's last task there has run.
    render::BakeThread::Hold hold_;
    std::shared_ptr<const render::GPU> mainGpu_;
    platform::RunLoop& loop_;
    render::BakeSettings settings_;
    scene::Theme theme_;
    std::shared_ptr<Work> work_;
    // Main-thread copies of the bake's state, brought up to date by each pass's report.
    int passesDone_ = 0;
    bool complete_ = false;
    bool sound_ = true;
    bool inFlight_ = false;
    bool running_ = false;
    std::function<void()> progress_;
    std::optional<render::Meadow> meadow_;
    std::optional<render::Meadow> draft_;
    std::unique_ptr<GpuMeadowBake> fallback_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace fernlow::wallpaper
