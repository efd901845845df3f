#include "Wallpaper/GpuMeadowBakery.h"

#include "Render/PlateCache.h"
#include "Wallpaper/GpuMeadowBake.h"

namespace fernlow::wallpaper {

GpuMeadowBakery::GpuMeadowBakery(std::shared_ptr<const render::GPU> gpu, platform::RunLoop& loop)
    : gpu_(std::move(gpu)), loop_(loop) {}

std::optional<render::Meadow> GpuMeadowBakery::cached(const render::BakeSettings& settings,
                                                      const scene::Theme& theme) {
    // The desktop's meadows are never shipped with the program: only the cache folder is looked in.
    return render::PlateCache::load(*gpu_, settings, theme, std::nullopt);
}

std::shared_ptr<MeadowBake> GpuMeadowBakery::start(const render::BakeSettings& settings, const scene::Theme& theme) {
    return std::make_shared<GpuMeadowBake>(gpu_, loop_, settings, theme);
}

} // namespace fernlow::wallpaper
