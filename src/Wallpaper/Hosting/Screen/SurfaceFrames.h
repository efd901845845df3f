#pragma once

#include "Render/Bake/BakeSettings.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/GPU.h"
#include "Wallpaper/Hosting/Screen/HostSurface.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace fernlow::render {
class Compositor;
}

namespace fernlow::wallpaper {

// The GPU side that every kind of host surface shares, whatever window system shows it: frames are composed with the
// host's compositor into a texture of the drawable size, each frame's commands are committed at once, a fence marks
// every frame still on its way to the screen (a host draws no regular frame while two are), and stills are drawn off
// screen and read back once the GPU is done. The drawable keeps the last frame, so each frame composes only what
// changed since it (the compositor's retained target). Main thread only, with the GPU's context current.
class SurfaceFrames {
public:
    static constexpr int maxFramesInFlight = 2;

    SurfaceFrames(std::shared_ptr<const render::GPU> gpu, const render::BakeSettings& drawableSize);
    ~SurfaceFrames();
    SurfaceFrames(const SurfaceFrames&) = delete;
    SurfaceFrames& operator=(const SurfaceFrames&) = delete;

    // The drawable, at once; frames already out are not waited for.
    std::optional<HostSurface::Drawable> nextDrawable();
    // Fewer than maxFramesInFlight frames are on their way, or the oldest has arrived; never waits.
    bool drawableReady();
    // The part of the drawable the frames that follow compose (none: all of it); stills are always whole.
    void setRegion(std::optional<HostSurface::Region> region);
    const std::optional<HostSurface::Region>& region() const { return region_; }
    // The part of the drawable the last composed frame changed, to put on the window: the box round the parts it
    // was composed in over the frame before (nothing changed gives an empty part), else the region, else all.
    std::optional<HostSurface::Region> presentedPart() const;
    bool makeCommandBuffer();
    // Composes the frame into the drawable and commits it, then runs the handlers of completed GPU work (among them
    // the bake passes'); false when no command buffer was made for it.
    bool compose(const frame::FrameData& frame, const render::Meadow& meadow, const HostSurface::Drawable& drawable);
    // Reads a drawn still back somewhere else than in its completion handler on this thread (a surface's own
    // reading thread); it is handed the still right after its commands.
    using StillReader = std::function<void(std::shared_ptr<render::Texture> still, HostSurface::StillDone done)>;
    bool drawStill(const frame::FrameData& frame, const render::Meadow& meadow, int width, int height,
                   HostSurface::StillDone done, const StillReader& reader = {});

    // After the drawable was copied to the window's buffer: the frame is on its way until the GPU passes this mark.
    void markPresented();
    void releaseFences();

    // Frames composed only where they changed, over the frame before.
    long framesInParts() const { return framesInParts_; }
    // Pixels the frames composed, their parts or their whole region added up: against the frames' count times the
    // drawable's size, the share of the screen a frame redraws.
    double pixelsComposed() const { return pixelsComposed_; }
    // A frame was composed, so there is something to show again.
    bool hasFrame() const { return hasFrame_; }
    const render::Texture& drawable() const { return *drawable_; }
    const render::GPU& gpu() const { return *gpu_; }

private:
    std::shared_ptr<const render::GPU> gpu_;
    std::unique_ptr<render::Compositor> compositor_;
    std::shared_ptr<render::Texture> drawable_;
    std::shared_ptr<render::CommandBuffer> commands_;
    // One mark per frame still on its way to the screen, oldest first.
    std::deque<void*> inFlight_;
    bool hasFrame_ = false;
    long framesInParts_ = 0;
    double pixelsComposed_ = 0;
    std::optional<HostSurface::Region> region_;
};

} // namespace fernlow::wallpaper
