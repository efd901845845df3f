#pragma once

#include "Render/Gpu/GPU.h"

#include "Platform/Result.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fernlow::render {

// The thread the meadow bakes run on, with a GL context of its own in the share group of the program's context, so
// that a bake pass (seconds of vertex work on a software rasteriser, all of it in the thread that issues the draws)
// never holds up the main loop. The plates it makes are textures and buffers of the share group, which the main
// thread's compositors draw once a bake hands them over. Tasks run one at a time in the order queued; each is
// handed the thread's GPU, or null when its context could not be made current there.
//
// The context is kept only while a bake needs it. A context on a software rasteriser holds the last pass's targets
// and its own scene memory (hundreds of megabytes after a screen-sized bake) until it draws again, which a finished
// bake's context never does; so once the last hold is let go and the queue has run empty, the thread lets go of its
// GPU and context, and the next hold makes a new context of the share group.
class BakeThread {
public:
    using Task = std::function<void(const std::shared_ptr<const GPU>& gpu)>;
    // Makes a further context of the share group; called on the thread that takes a hold (the main one).
    using ContextMaker = std::function<platform::Result<std::unique_ptr<GlContextOwner>>()>;
    // Keeps the thread's context while held; may be let go of on any thread, but not after the thread is gone.
    using Hold = std::shared_ptr<void>;

    // The nice value of the thread, and of the rasteriser's workers that come with its contexts: below the main
    // thread, which answers the desktop and draws the live frames.
    static constexpr int bakeNice = 10;

    // Makes the further context of the share group on the calling thread (the main one, where the toolkit wants
    // contexts made) and starts the thread, which adopts the context with the options of `main`. Fails when the
    // context cannot be shared. Later contexts are made from `main` as long as it is alive.
    static platform::Result<std::shared_ptr<BakeThread>> make(const GPU& main);

    // Without a context maker the first context is kept for the thread's whole life.
    BakeThread(std::unique_ptr<GlContextOwner> context, GPUOptions options, std::string name = "Fernlow.bake",
               ContextMaker makeContext = {});
    // Runs the tasks already queued (a bake that was let go of skips its passes, so they are short), then lets the
    // GPU and the context go on the thread and joins it.
    ~BakeThread();
    BakeThread(const BakeThread&) = delete;
    BakeThread& operator=(const BakeThread&) = delete;

    // Keeps the context from being let go of until the hold is; makes a new context first when the thread had let
    // its last one go. Call it on the main thread before queueing the tasks that need the context.
    Hold hold();

    // May be called from any thread.
    void async(Task task);
    // Blocks until every task queued before the call has run, and the context is let go of where nothing holds it
    // (tests, the bench).
    void waitUntilIdle();

    // Hands the heap pages that a finished bake freed back to the system. The bake's targets are tens of megabytes
    // each; freed on this thread they stay in its malloc arena, resident, unless returned.
    static void returnFreedMemory();

    // Whether the thread found no usable context: bakes then go to the main thread.
    bool unavailable() const { return unavailable_.load(); }
    // Whether the thread has a context, or one is on its way to it.
    bool hasContext() const;

private:
    using Step = std::function<void(std::shared_ptr<const GPU>& gpu)>;

    void run(std::unique_ptr<GlContextOwner> context);
    void adopt(std::unique_ptr<GlContextOwner> context, std::shared_ptr<const GPU>& gpu);
    void release();

    const GPUOptions options_;
    const ContextMaker makeContext_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Step> steps_;
    bool busy_ = false;
    bool stopping_ = false;
    int holds_ = 0;
    // The last hold went and the context may be let go of once the queue is empty.
    bool mayLetGo_ = false;
    bool hasContext_ = true;
    std::atomic<bool> unavailable_{false};
    std::thread worker_;
};

} // namespace fernlow::render
