#include "Render/Bake/BakeThread.h"

#include "Platform/Log.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fernlow::render {

namespace {

// The process's threads by id.
std::set<long> threadIds() {
    std::set<long> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string name = entry.path().filename().string();
        char* end = nullptr;
        const long id = std::strtol(name.c_str(), &end, 10);
        if (end && *end == '\0') ids.insert(id);
    }
    return ids;
}

// Makes a context of the share group and lowers the threads that came with it: a software rasteriser starts its
// own workers with each context, from the thread that makes it (the main one), so they would otherwise fill the
// pixels of a bake pass at the main thread's priority.
template <typename Make>
auto makeYielding(Make&& make) {
    const std::set<long> before = threadIds();
    auto made = make();
    for (const long id : threadIds()) {
        if (!before.count(id)) setpriority(PRIO_PROCESS, static_cast<id_t>(id), BakeThread::bakeNice);
    }
    return made;
}

} // namespace

platform::Result<std::shared_ptr<BakeThread>> BakeThread::make(const GPU& main) {
    auto context = makeYielding([&main] { return main.context().makeShared(); });
    if (!context) return context.error();
    GPUOptions options;
    // The plates are made for the main context's compositors: storage and synchronisation follow its choice.
    options.unifiedMemory = main.hasUnifiedMemory();
    options.library = &main.library();
    std::weak_ptr<const GPU> weakMain = main.weak_from_this();
    ContextMaker more = [weakMain]() -> platform::Result<std::unique_ptr<GlContextOwner>> {
        std::shared_ptr<const GPU> gpu = weakMain.lock();
        if (!gpu) return platform::Error("the program's GPU context is gone");
        return gpu->context().makeShared();
    };
    return std::make_shared<BakeThread>(std::move(context).value(), options, "Fernlow.bake", std::move(more));
}

BakeThread::BakeThread(std::unique_ptr<GlContextOwner> context, GPUOptions options, std::string name,
                       ContextMaker makeContext)
    : options_(options), makeContext_(std::move(makeContext)) {
    worker_ = std::thread([this, context = std::move(context), name = std::move(name)]() mutable {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        // The bake yields the processor to the main thread, which must answer the desktop and draw the live frames
        // on a machine whose cores the rasteriser keeps busy. A nice value is per thread on Linux.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), bakeNice);
        run(std::move(context));
    });
}

BakeThread::~BakeThread() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void BakeThread::returnFreedMemory() { malloc_trim(0); }

bool BakeThread::hasContext() const {
    std::lock_guard guard(lock_);
    return hasContext_;
}

BakeThread::Hold BakeThread::hold() {
    bool needsContext = false;
    {
        std::lock_guard guard(lock_);
        ++holds_;
        mayLetGo_ = false;
        if (!hasContext_ && makeContext_) {
            hasContext_ = true;
            needsContext = true;
        }
    }
    if (needsContext) {
        // Made here, on the main thread, where the toolkit wants contexts made; the thread adopts it before any
        // task queued after this hold.
        auto context = makeYielding(makeContext_);
        if (!context) {
            platform::logWarning("render", "The bake thread has no new GPU context (" + context.error().message +
                                               "); meadows are baked on the main thread");
            unavailable_ = true;
            std::lock_guard guard(lock_);
            hasContext_ = false;
        } else {
            auto shared = std::make_shared<std::unique_ptr<GlContextOwner>>(std::move(context).value());
            {
                std::lock_guard guard(lock_);
                steps_.push_back([this, shared](std::shared_ptr<const GPU>& gpu) { adopt(std::move(*shared), gpu); });
            }
            wake_.notify_one();
        }
    }
    return Hold(static_cast<void*>(this), [this](void*) { release(); });
}

void BakeThread::release() {
    {
        std::lock_guard guard(lock_);
        if (--holds_ > 0 || !makeContext_) return;
        mayLetGo_ = true;
    }
    wake_.notify_one();
}

void BakeThread::async(Task task) {
    {
        std::lock_guard guard(lock_);
        steps_.push_back([task = std::move(task)](std::shared_ptr<const GPU>& gpu) { task(gpu); });
    }
    wake_.notify_one();
}

void BakeThread::waitUntilIdle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [&] { return steps_.empty() && !busy_ && !mayLetGo_; });
}

void BakeThread::adopt(std::unique_ptr<GlContextOwner> context, std::shared_ptr<const GPU>& gpu) {
    auto adopted = GPU::adopt(std::move(context), options_);
    if (adopted) {
        gpu = std::move(adopted).value();
        unavailable_ = false;
        return;
    }
    unavailable_ = true;
    platform::logWarning("render", "The bake thread has no GPU context (" + adopted.error().message +
                                       "); meadows are baked on the main thread");
    std::lock_guard guard(lock_);
    hasContext_ = false;
}

void BakeThread::run(std::unique_ptr<GlContextOwner> context) {
    std::shared_ptr<const GPU> gpu;
    adopt(std::move(context), gpu);
    while (true) {
        Step step;
        bool letGo = false;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || !steps_.empty() || mayLetGo_; });
            if (!steps_.empty()) {
                step = std::move(steps_.front());
                steps_.pop_front();
            } else if (mayLetGo_) {
                mayLetGo_ = false;
                hasContext_ = false;
                letGo = true;
            } else {
                break;
            }
            busy_ = true;
        }
        if (step) {
            step(gpu);
            // Whatever the task kept of the GPU's objects it let go of here, where the context is current; a hold
            // it carried goes with it.
            step = nullptr;
        } else if (letGo) {
            // The context goes with the GPU, and with it everything the driver kept for it.
            gpu.reset();
            returnFreedMemory();
        }
        {
            std::lock_guard guard(lock_);
            busy_ = false;
        }
        idle_.notify_all();
    }
    // The context is current on this thread only; it goes with the GPU.
    gpu.reset();
}

} // namespace fernlow::render
