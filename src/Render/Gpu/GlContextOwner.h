#pragma once

#include "Platform/Result.h"

#include <memory>

namespace fernlow::render {

// Whoever made the OpenGL context the renderer draws with: EGL without a display for headless work, or the desktop
// program's toolkit, whose windows share the context's objects. The renderer only ever asks it to make the context
// current on the calling thread and to let go of it again.
class GlContextOwner {
public:
    virtual ~GlContextOwner() = default;

    virtual platform::Result<void> makeCurrent() = 0;
    virtual void doneCurrent() = 0;
    virtual bool isCurrent() const = 0;
    // The address of a GL function the link-time library may not export (entry points newer than 4.5), or null.
    virtual void* procAddress(const char* name) const = 0;
    // A further context in the same share group, made on this thread but to be made current on another one (the
    // bake thread): it sees the textures and buffers of this one. None where the maker cannot share.
    virtual platform::Result<std::unique_ptr<GlContextOwner>> makeShared() {
        return platform::Error("this OpenGL context cannot be shared");
    }
};

} // namespace fernlow::render
