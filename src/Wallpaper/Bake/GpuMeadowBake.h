#pragma once

#include "Platform/RunLoop.h"
#include "Render/Bake/Baker.h"
#include "Render/Gpu/GPU.h"
#include "Wallpaper/Bake/MeadowBake.h"

#include <memory>

namespace fernlow::wallpaper {

// One bake on the GPU. GL has no completion thread: the GPU's completed command buffers are found by polling, so
// while a pass is in flight a short timer polls for it (the live frames poll too, and whichever comes first runs
// the completion). Nothing polls once the pass is done.
class GpuMeadowBake final : public MeadowBake {
public:
    // Seconds between two looks at a pass in flight.
    static constexpr double pollInterval = 0.004;

    GpuMeadowBake(std::shared_ptr<const render::GPU> gpu, platform::RunLoop& loop, const render::BakeSettings& settings,
                  const scene::Theme& theme);
    ~GpuMeadowBake() override;

    const scene::Theme& theme() const override { return baker_.theme(); }
    bool isComplete() const override { return baker_.isComplete(); }
    float progress() const override { return baker_.progress(); }
    bool encodePass(std::function<void()> completion) override;
    render::Meadow meadow() const override { return baker_.meadow(); }
    void store() override;

private:
    void stopPolling();

    std::shared_ptr<const render::GPU> gpu_;
    platform::RunLoop& loop_;
    render::Baker baker_;
    platform::RunLoop::TimerId poll_ = platform::RunLoop::noTimer;
};

} // namespace fernlow::wallpaper
