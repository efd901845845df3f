/*
 * Steps a small live scene for half a second, keeps one frame of it, and later draws that frame
 * once into an offscreen texture. The scene is gone when the constructor returns, so run works
 * from the stored frame, height and snow flag.
 */
#include "Wallpaper/Bake/CompositorWarmUp.h"

#include "Render/Bake/Baker.h"
#include "Render/Compose/Compositor.h"
#include "Scene/Live/LiveScene.h"
#include "Scene/Factory/SceneFactory.h"

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

// An aspect of 16:9 gives 320 / 1.78, a height of 180. An aspect of 0 is raised to 0.1, which
// gives 3200, cut to 1280.
CompositorWarmUp::CompositorWarmUp(const scene::Theme& theme, float aspect)
    : height_(std::clamp(static_cast<int>(std::lround(width / std::max(aspect, 0.1f))), 1, 4 * width)),
      firstSnow_(theme.isFirstSnow()) {
    std::unique_ptr<scene::LiveScene> scene =
        scene::makeLiveScene({static_cast<float>(width), static_cast<float>(height_)}, theme, 1);
    // A moment in, so that the clouds and sheep are out and drawn.
    for (int i = 0; i < 15; ++i) scene->step(1.0f / 30.0f);
    frame_ = scene->frame(1.0f);
}

bool CompositorWarmUp::run(const std::shared_ptr<const render::GPU>& gpu) const {
    // The texels do not matter, only the formats.
    render::Meadow meadow;
    meadow.draft = true;
    meadow.holdsLiveZone = !render::Baker::leavesLiveZone(*gpu);
    meadow.plate = render::Baker::makePlate(*gpu, width, height_);
    meadow.field = render::Baker::makeField(*gpu, width, height_);
    if (firstSnow_) meadow.sunlight = render::Baker::makeSunlight(*gpu, width, height_);

    render::Compositor compositor(gpu, render::PixelFormat::bgra8UnormSrgb);
    std::shared_ptr<render::Texture> into =
        gpu->texture(render::PixelFormat::bgra8UnormSrgb, width, height_,
                     render::TextureUsage::renderTarget | render::TextureUsage::shaderRead, "warm-up");
    std::shared_ptr<render::CommandBuffer> commands = gpu->queue().commandBuffer();
    if (!commands) return false;
    compositor.draw(frame_, meadow, into, *commands);
    commands->commit();
    // The compositor, plates and target are locals, so the wait keeps them alive until the GPU has
    // finished drawing.
    commands->waitUntilCompleted();
    return true;
}

} // namespace fernlow::wallpaper
