#pragma once

#include "Platform/RunLoop.h"
#include "Render/Bake/BakeThread.h"
#include "Render/Gpu/GPU.h"
#include "Wallpaper/Bake/MeadowBakery.h"

#include <memory>

namespace fernlow::wallpaper {

// The screen hosts' meadows from the GPU: the plate cache on disk, or the progressive baker. Bakes run on one bake
// thread of the bakery's, made with the first bake; where the context cannot be shared they run on the main thread.
// Ahead of the first bake's first pass the bake thread warms the compositor's code up (CompositorWarmUp).
class GpuMeadowBakery final : public MeadowBakery {
public:
    GpuMeadowBakery(std::shared_ptr<const render::GPU> gpu, platform::RunLoop& loop);
    ~GpuMeadowBakery() override;

    std::optional<render::Meadow> cached(const render::BakeSettings& settings, const scene::Theme& theme) override;
    std::shared_ptr<MeadowBake> start(const render::BakeSettings& settings, const scene::Theme& theme) override;

    // The bake thread, once a bake has made it (tests, the bench); null before, or when there is none.
    const std::shared_ptr<render::BakeThread>& bakeThread() const { return thread_; }

private:
    std::shared_ptr<const render::GPU> gpu_;
    platform::RunLoop& loop_;
    std::shared_ptr<render::BakeThread> thread_;
    bool threadTried_ = false;
    // The compositor's code was made on the bake thread, ahead of the first bake.
    bool warmedUp_ = false;
};

} // namespace fernlow::wallpaper
