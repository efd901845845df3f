#include "Wallpaper/Hosting/Screen/SurfaceFrames.h"

#include "Render/Compose/Compositor.h"
#include "Render/Gpu/Gl.h"

#include <algorithm>

namespace fernlow::wallpaper {

SurfaceFrames::SurfaceFrames(std::shared_ptr<const render::GPU> gpu, const render::BakeSettings& drawableSize)
    : gpu_(std::move(gpu)),
      compositor_(std::make_unique<render::Compositor>(gpu_, render::PixelFormat::bgra8UnormSrgb)) {
    drawable_ = gpu_->texture(render::PixelFormat::bgra8UnormSrgb, drawableSize.width, drawableSize.height,
                              render::TextureUsage::renderTarget | render::TextureUsage::shaderRead, "drawable");
    compositor_->setRetainedTarget(drawable_.get());
}

SurfaceFrames::~SurfaceFrames() { releaseFences(); }

std::optional<HostSurface::Drawable> SurfaceFrames::nextDrawable() {
    // Never waits: a host asks drawableReady before its regular frames, and a forced one (a reveal, a meadow just
    // installed) is drawn behind the frames still out, which GL keeps in order. Waiting here held the main thread
    // for up to a second of the software rasteriser's work.
    (void)drawableReady();
    return HostSurface::Drawable{drawable_};
}

void SurfaceFrames::setRegion(std::optional<HostSurface::Region> region) {
    if (region) {
        // Clipped to the drawable; a part that is all of it is no part.
        const int x = std::clamp(region->x, 0, drawable_->width());
        const int y = std::clamp(region->y, 0, drawable_->height());
        const int right = std::clamp(region->x + region->width, x, drawable_->width());
        const int bottom = std::clamp(region->y + region->height, y, drawable_->height());
        region = HostSurface::Region{x, y, right - x, bottom - y};
        if (region->width == drawable_->width() && region->height == drawable_->height()) region.reset();
    }
    region_ = region;
    if (region_) {
        compositor_->setRegion(render::Compositor::Region{region_->x, region_->y, region_->width, region_->height});
    } else {
        compositor_->setRegion(std::nullopt);
    }
}

std::optional<HostSurface::Region> SurfaceFrames::presentedPart() const {
    const std::optional<std::vector<render::FrameDamage::Rect>>& parts = compositor_->lastFrame().parts;
    if (!parts) return region_;
    if (parts->empty()) return HostSurface::Region{};
    int x0 = drawable_->width(), y0 = drawable_->height(), x1 = 0, y1 = 0;
    for (const render::FrameDamage::Rect& part : *parts) {
        x0 = std::min(x0, part.x);
        y0 = std::min(y0, part.y);
        x1 = std::max(x1, part.x + part.width);
        y1 = std::max(y1, part.y + part.height);
    }
    return HostSurface::Region{x0, y0, x1 - x0, y1 - y0};
}

bool SurfaceFrames::drawableReady() {
    while (static_cast<int>(inFlight_.size()) >= maxFramesInFlight) {
        auto sync = static_cast<GLsync>(inFlight_.front());
        GLenum result = glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
        if (result != GL_ALREADY_SIGNALED && result != GL_CONDITION_SATISFIED) return false;
        glDeleteSync(sync);
        inFlight_.pop_front();
    }
    return true;
}

bool SurfaceFrames::makeCommandBuffer() {
    commands_ = gpu_->queue().commandBuffer();
    return commands_ != nullptr;
}

bool SurfaceFrames::compose(const frame::FrameData& frame, const render::Meadow& meadow,
                            const HostSurface::Drawable& drawable) {
    if (!commands_) return false;
    compositor_->draw(frame, meadow, drawable.texture, *commands_);
    if (const auto& parts = compositor_->lastFrame().parts) {
        ++framesInParts_;
        for (const render::FrameDamage::Rect& part : *parts) {
            pixelsComposed_ += static_cast<double>(part.width) * static_cast<double>(part.height);
        }
    } else if (region_) {
        pixelsComposed_ += static_cast<double>(region_->width) * static_cast<double>(region_->height);
    } else {
        pixelsComposed_ += static_cast<double>(drawable_->width()) * static_cast<double>(drawable_->height());
    }
    commands_->commit();
    commands_.reset();
    hasFrame_ = true;
    gpu_->pollCompletions();
    return true;
}

bool SurfaceFrames::drawStill(const frame::FrameData& frame, const render::Meadow& meadow, int width, int height,
                              HostSurface::StillDone done, const StillReader& reader) {
    std::shared_ptr<render::CommandBuffer> commands = gpu_->queue().commandBuffer();
    if (!commands) return false;
    auto still = gpu_->texture(render::PixelFormat::bgra8UnormSrgb, width, height,
                               render::TextureUsage::renderTarget | render::TextureUsage::shaderRead, "desktop still",
                               render::StorageMode::shared);
    // A still is a whole picture, whatever part of the screen the frames draw.
    const std::optional<render::Compositor::Region> part = compositor_->region();
    compositor_->setRegion(std::nullopt);
    compositor_->draw(frame, meadow, still, *commands);
    compositor_->setRegion(part);
    if (reader) {
        commands->commit();
        reader(std::move(still), std::move(done));
        return true;
    }
    // GL reads a texture back on the thread whose context drew it, so the pixels are copied out in the completion
    // handler on the main thread, once the fence says the GPU is done; only the encoding leaves it.
    commands->addCompletedHandler([still, done = std::move(done)](render::CommandBuffer& buffer) {
        if (buffer.status() != render::CommandBuffer::Status::completed) return;
        done(still->read(0));
    });
    commands->commit();
    return true;
}

void SurfaceFrames::markPresented() { inFlight_.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)); }

void SurfaceFrames::releaseFences() {
    for (void* sync : inFlight_) glDeleteSync(static_cast<GLsync>(sync));
    inFlight_.clear();
}

} // namespace fernlow::wallpaper
