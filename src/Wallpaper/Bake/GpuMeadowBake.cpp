#include "Wallpaper/Bake/GpuMeadowBake.h"

#include "Render/Bake/PlateCache.h"

#include <utility>

namespace fernlow::wallpaper {

GpuMeadowBake::GpuMeadowBake(std::shared_ptr<const render::GPU> gpu, platform::RunLoop& loop,
                             const render::BakeSettings& settings, const scene::Theme& theme)
    : gpu_(gpu), loop_(loop), baker_(std::move(gpu), settings, theme) {}

GpuMeadowBake::~GpuMeadowBake() { stopPolling(); }

bool GpuMeadowBake::encodePass(std::function<void()> completion) {
    // The completion may come from any poll of the GPU; this bake may be gone by then, so it owns nothing of it.
    auto done = std::make_shared<bool>(false);
    auto buffer = baker_.encode(1, [done, completion = std::move(completion)](render::CommandBuffer&) {
        *done = true;
        if (completion) completion();
    });
    if (!buffer) return false;
    stopPolling();
    poll_ = loop_.every(pollInterval, [this, done] {
        gpu_->pollCompletions();
        if (*done) stopPolling();
    });
    return true;
}

void GpuMeadowBake::store() { render::PlateCache::store(baker_); }

void GpuMeadowBake::stopPolling() {
    if (poll_ == platform::RunLoop::noTimer) return;
    loop_.cancel(std::exchange(poll_, platform::RunLoop::noTimer));
}

} // namespace fernlow::wallpaper
