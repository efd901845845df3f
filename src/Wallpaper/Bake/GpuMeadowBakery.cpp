#include "Wallpaper/Bake/GpuMeadowBakery.h"

#include "Platform/Log.h"
#include "Render/PlateCache.h"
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
        return std::make_shared<ThreadedMeadowBake>(thread_, gpu_, loop_, settings, theme);
    }
    return std::make_shared<GpuMeadowBake>(gpu_, loop_, settings, theme);
}

} // namespace fernlow::wallpaper
