#pragma once

#include "Platform/Result.h"

#include <memory>

namespace fernlow::platform {

// An OpenGL core-profile context with no window and no display server: EGL on Mesa's surfaceless platform. It
// renders only into framebuffer objects, which is all the renderer needs for headless work (tests, portraits, the
// still writer).
class EglContext {
public:
    // A new context of at least the given version, or why none could be made. With a share context the two see the
    // same textures, buffers and programs, so that work made on one thread can be drawn on another.
    static Result<std::unique_ptr<EglContext>> createSurfaceless(int major = 4, int minor = 5,
                                                                 const EglContext* shareWith = nullptr);

    // A context in the share group of another one on a display of a window system (EGL's Wayland platform), made
    // current without a surface so that another thread renders into framebuffer objects with it; `display` and
    // `config` are the other context's. `displayHold` keeps the display initialised for as long as the context lives.
    static Result<std::unique_ptr<EglContext>> createShared(void* display, void* config, void* shareWith,
                                                            std::shared_ptr<void> displayHold, int major = 4,
                                                            int minor = 5);

    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Makes the context current on the calling thread, or says why it cannot be.
    Result<void> makeCurrent() const;
    // Leaves the calling thread without a current context, if this one is current on it.
    void doneCurrent() const;
    bool isCurrent() const;

    // The address of a GL or EGL function, or null.
    static void* procAddress(const char* name);

private:
    EglContext(void* display, void* context, std::shared_ptr<void> displayHold = {})
        : display_(display), context_(context), displayHold_(std::move(displayHold)) {}

    void* display_;
    void* context_;
    std::shared_ptr<void> displayHold_;
};

} // namespace fernlow::platform
