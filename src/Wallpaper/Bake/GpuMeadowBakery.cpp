#include "Wallpaper/Bake/GpuMeadowBakery.h"

#include "Platform/Log.h"
#include "Render/Bake/PlateCache.h"

#include <algorithm>
#include "Wallpaper/Bake/CompositorWarmUp.h"
#include "Wallpaper/Bake/GpuMeadowBake.h"
#include "Wallpaper/Bake/ThreadedMeadowBake.h"

namespace fernlow::wallpaper {

GpuMeadowBakery::GpuMeadowBakery(std::shared_ptr<const render::GPU> gpu, platform::RunLoop& loop)
    : gpu_(std::move(gpu)), loop_(loop) {}

GpuMeadowBakery::~GpuMeadowBakery() = default;

std::optional<render::Meadow> GpuMeadowBakery::cached(const render::BakeSettings& settings,
                                                      const scene::Theme& theme) {
    // The desktop's meadows are never shipped with the program: only the cache folder is looked in.
    std::optional<render::Meadow> meadow = render::PlateCache::load(*gpu_, settings, theme, std::nullopt);
    // The compressed files and the decoded bytes are gone once the textures hold them.
    render::BakeThread::returnFreedMemory();
    return meadow;
}

std::shared_ptr<MeadowBake> GpuMeadowBakery::start(const render::BakeSettings& settings, const scene::Theme& theme) {
    if (!threadTried_) {
        threadTried_ = true;
        if (auto made = render::BakeThread::make(*gpu_)) {
            thread_ = std::move(made).value();
        } else {
            platform::logWarning("wallpaper", "Meadows are baked on the main thread: " + made.error().message);
        }
    }
    if (thread_ && !thread_->unavailable()) {
        auto bake = std::make_shared<ThreadedMeadowBake>(thread_, gpu_, loop_, settings, theme);
        if (!warmedUp_) {
            // Ahead of the first pass, so that the code is ready before the first meadow shows.
            warmedUp_ = true;
            auto warmUp = std::make_shared<CompositorWarmUp>(
                theme, static_cast<float>(settings.width) / static_cast<float>(std::max(settings.height, 1)));
            thread_->async([warmUp, hold = thread_->hold()](const std::shared_ptr<const render::GPU>& gpu) {
                if (gpu) warmUp->run(gpu);
            });
        }
        return bake;
    }
    return std::make_shared<GpuMeadowBake>(gpu_, loop_, settings, theme);
}

} // namespace fernlow::wallpaper
