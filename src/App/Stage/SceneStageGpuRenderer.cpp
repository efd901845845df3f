// The compositor first: the Qt headers define words it uses as names.
#include "Render/Compose/Compositor.h"

#include "App/Stage/SceneStageGpuRenderer.h"

#include "Platform/Log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace fernlow::app {

SceneStageGpuRenderer::SceneStageGpuRenderer(std::shared_ptr<const render::GPU> gpu)
    : gpu_(std::move(gpu)), compositor_(std::make_unique<render::Compositor>(gpu_, render::PixelFormat::bgra8UnormSrgb)) {}

SceneStageGpuRenderer::~SceneStageGpuRenderer() = default;

bool SceneStageGpuRenderer::isSoftware(const render::GPU& gpu) {
    std::string name = gpu.capabilities().renderer;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software"}) {
        if (name.find(soft) != std::string::npos) return true;
    }
    return false;
}

std::optional<QImage> SceneStageGpuRenderer::draw(const frame::FrameData& frame, const render::Meadow& meadow,
                                                  int width, int height) {
    if (width < 1 || height < 1) return std::nullopt;
    if (auto current = gpu_->makeCurrent(); !current) {
        platform::logError("stage", "The GPU context cannot be made current: " + current.error().message);
        return std::nullopt;
    }
    if (!target_ || target_->width() != width || target_->height() != height) {
        target_ = gpu_->texture(render::PixelFormat::bgra8UnormSrgb, width, height,
                                render::TextureUsage::renderTarget | render::TextureUsage::shaderRead, "stage",
                                render::StorageMode::shared);
    }
    std::shared_ptr<render::CommandBuffer> commands = gpu_->queue().commandBuffer();
    if (!commands) return std::nullopt;
    compositor_->draw(frame, meadow, target_, *commands);
    commands->commit();
    // The read waits for the frame; completed work (bake passes among it) runs its handlers afterwards.
    std::vector<std::uint8_t> bgra = target_->read(0);
    gpu_->pollCompletions();
    if (bgra.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return std::nullopt;
    // 8-bit BGRA in memory is what Qt calls 32-bit RGB on a little-endian machine; the stage is opaque.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        std::memcpy(picture.scanLine(row), bgra.data() + static_cast<std::size_t>(row) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    }
    return picture;
}

} // namespace fernlow::app
