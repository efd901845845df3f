#pragma once

#include "Platform/Result.h"

#include <memory>

namespace fernlow::platform {

class EglContext;
class WaylandDisplay;
class WaylandSurface;

// An OpenGL core-profile context on EGL's Wayland platform, over the hosting's own connection: current without a
// surface for the renderer's work into its own textures, and current on a surface's window only for as long as
// presenting takes, as the X11 hosting does with Qt's context. Buffer swaps never wait for the compositor (swap
// interval 0): a hidden surface gets no frame callbacks, and the main thread must not stall on one; the owner paces
// its frames by the surface's callbacks instead. Main thread only.
class WaylandEglContext {
public:
    static Result<std::unique_ptr<WaylandEglContext>> create(WaylandDisplay& display, int major = 4, int minor = 5);
    ~WaylandEglContext();
    WaylandEglContext(const WaylandEglContext&) = delete;
    WaylandEglContext& operator=(const WaylandEglContext&) = delete;

    Result<void> makeCurrent() const;
    void doneCurrent() const;
    bool isCurrent() const;
    static void* procAddress(const char* name);
    // Whether the surfaces' buffers carry alpha: only where EGL offered no opaque configuration, and then the owner
    // writes alpha 1 over each frame before it is handed on.
    bool hasAlpha() const { return hasAlpha_; }
    // A further context in this one's share group, to be made current without a surface on another thread (the
    // bake thread): what it makes, this one draws. It keeps the EGL display alive after this context is gone.
    Result<std::unique_ptr<EglContext>> makeShared() const;

    // The buffers of one surface, of a size in pixels that may change.
    class Window {
    public:
        ~Window();
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        void resize(int width, int height);
        int width() const { return width_; }
        int height() const { return height_; }
        // Makes the context current on the window; false when that is refused.
        bool makeCurrent();
        // Hands the drawn buffer to the surface and commits it.
        bool swapBuffers();

    private:
        friend class WaylandEglContext;
        Window(const WaylandEglContext& context, void* native, void* surface, int width, int height)
            : context_(context), native_(native), surface_(surface), width_(width), height_(height) {}

        const WaylandEglContext& context_;
        void* native_;
        void* surface_;
        int width_;
        int height_;
    };

    Result<std::unique_ptr<Window>> window(WaylandSurface& surface, int width, int height) const;

private:
    WaylandEglContext(void* display, void* config, void* context, bool hasAlpha);

    void* display_;
    void* config_;
    void* context_;
    bool hasAlpha_;
    // The display belongs to this connection alone; it is terminated once this context and every shared one are gone.
    std::shared_ptr<void> displayHold_;
};

} // namespace fernlow::platform
