#pragma once

#include "Platform/RunLoop.h"
#include "Render/GPU.h"
#include "Wallpaper/MeadowBakery.h"

#include <memory>

namespace fernlow::wallpaper {

// The screen hosts' meadows from the GPU: the plate cache on disk, or the progressive baker.
class GpuMeadowBakery final : public MeadowBakery {
public:
    GpuMeadowBakery(std::shared_ptr<const render::GPU> gpu, platform::RunLoop& loop);

    std::optional<render::Meadow> cached(const render::BakeSettings& settings, const scene::Theme& theme) override;
    std::shared_ptr<MeadowBake> start(const render::BakeSettings& settings, const scene::Theme& theme) override;

private:
    std::shared_ptr<const render::GPU> gpu_;
    platform::RunLoop& loop_;
};

} // namespace fernlow::wallpaper
