/*
 * Sets up OpenGL on EGL's Wayland platform and gives surfaces windows to draw in. create()
 * initialises the EGL display, picks a configuration and makes the context; window() later wraps a
 * surface using that same configuration, so the context can be made current on it. displayHold_
 * keeps the EGL display initialised and is passed on by makeShared(). A Window keeps a reference
 * to its context and must be destroyed before it.
 */
#include "Platform/Wayland/WaylandEglContext.h"

#include "Platform/Egl/EglContext.h"
#include "Platform/Wayland/WaylandDisplay.h"
#include "Platform/Wayland/WaylandSurface.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace fernlow::platform {

namespace {

// Reading the error also resets it, so this is called once, straight after the call that failed.
// The code is padded to four hex digits: EGL_BAD_MATCH gives "EGL error 0x3009".
std::string eglError() { return "EGL error 0x" + [] {
    char text[16];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(eglGetError()));
    return std::string(text);
}(); }

} // namespace

Result<std::unique_ptr<WaylandEglContext>> WaylandEglContext::create(WaylandDisplay& wayland, int major, int minor) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return Error("EGL has no eglGetPlatformDisplayEXT");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, wayland.display(), nullptr);
    if (display == EGL_NO_DISPLAY) return Error("EGL offers no display on the Wayland connection: " + eglError());
    EGLint eglMajor = 0, eglMinor = 0;
    if (!eglInitialize(display, &eglMajor, &eglMinor))
        return Error("EGL cannot initialise the Wayland display: " + eglError());
    // Serves the failures after eglInitialize, while no WaylandEglContext exists yet to terminate
    // the display. The message, with its eglError(), is built before this runs, so eglTerminate
    // cannot replace the code it reports.
    auto fail = [display](std::string message) {
        eglTerminate(display);
        return Error(std::move(message));
    };
    // The bound API is kept per thread and decides what eglCreateContext makes; EGL's default is
    // OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL cannot bind the OpenGL API: " + eglError());
    // The meadow is an opaque picture: a configuration without alpha gives buffers the compositor knows are opaque
    // (XRGB8888), so whatever lies behind the surface never shows through grass whose alpha came out near 0. EGL
    // sorts the configurations it finds by nothing that prefers no alpha, so the list is searched for one.
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_NONE,
    };
    EGLint count = 0;
    // Without an array EGL only tells how many configurations match; the second call fills the
    // list and sets count to the number it wrote.
    if (!eglChooseConfig(display, configAttributes, nullptr, 0, &count) || count < 1)
        return fail("EGL has no 8-bit RGB window configuration for OpenGL on Wayland");
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    if (!eglChooseConfig(display, configAttributes, configs.data(), count, &count) || count < 1)
        return fail("EGL has no 8-bit RGB window configuration for OpenGL on Wayland");
    EGLConfig config = nullptr;
    EGLint alphaBits = 0;
    for (EGLint i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        // The sizes asked for are minimums, so deeper configurations such as 10-bit ones can be
        // listed too and are passed over here.
        if (red != 8 || green != 8 || blue != 8) continue;
        // The first 8-bit configuration is taken, and gives way only to an opaque one when it has
        // alpha itself. Alpha sizes 8, 0, 0 select the second: it replaces the first, and the
        // third finds alphaBits already 0.
        if (!config || (alpha == 0 && alphaBits != 0)) {
            config = configs[i];
            alphaBits = alpha;
        }
    }
    if (!config) return fail("EGL has no 8-bit RGB window configuration for OpenGL on Wayland");
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, major,
        EGL_CONTEXT_MINOR_VERSION, minor,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        return fail("no OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                    " core context on Wayland: " + eglError());
    }
    return std::unique_ptr<WaylandEglContext>(new WaylandEglContext(display, config, context, alphaBits > 0));
}

WaylandEglContext::WaylandEglContext(void* display, void* config, void* context, bool hasAlpha)
    : display_(display), config_(config), context_(context), hasAlpha_(hasAlpha),
      displayHold_(display, [](void* held) { eglTerminate(static_cast<EGLDisplay>(held)); }) {}

WaylandEglContext::~WaylandEglContext() {
    // EGL puts off destroying a context that is still current, so it is released first. The
    // display is still initialised here, because displayHold_ lets go only after this body has
    // run.
    if (isCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

Result<std::unique_ptr<EglContext>> WaylandEglContext::makeShared() const {
    return EglContext::createShared(display_, config_, context_, displayHold_);
}

Result<void> WaylandEglContext::makeCurrent() const {
    // Binding no surface relies on EGL's surfaceless context support. There is no default
    // framebuffer then, so drawing has to go into framebuffer objects.
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
        return Error("the Wayland OpenGL context cannot be made current: " + eglError());
    return {};
}

void WaylandEglContext::doneCurrent() const {
    // Another context that is current on this thread is left alone.
    if (isCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool WaylandEglContext::isCurrent() const { return eglGetCurrentContext() == static_cast<EGLContext>(context_); }

void* WaylandEglContext::procAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

Result<std::unique_ptr<WaylandEglContext::Window>> WaylandEglContext::window(WaylandSurface& surface, int width,
                                                                             int height) const {
    // wl_egl_window_create refuses sizes below 1, so a request for 0 by 600 becomes 1 by 600.
    width = std::max(1, width);
    height = std::max(1, height);
    wl_egl_window* native = wl_egl_window_create(surface.surface(), width, height);
    if (!native) return Error("no EGL window for the Wayland surface");
    auto createSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    EGLSurface drawn = createSurface ? createSurface(display_, config_, native, nullptr) : EGL_NO_SURFACE;
    if (drawn == EGL_NO_SURFACE) {
        // No Window owns the native window yet, so it has to be destroyed here.
        wl_egl_window_destroy(native);
        return Error("no EGL surface for the Wayland surface: " + eglError());
    }
    return std::unique_ptr<Window>(new Window(*this, native, drawn, width, height));
}

WaylandEglContext::Window::~Window() {
    // A surface that is still current would outlive eglDestroySurface, so it is unbound first. The
    // native window goes last, as the EGL surface draws into it.
    if (eglGetCurrentSurface(EGL_DRAW) == static_cast<EGLSurface>(surface_))
        eglMakeCurrent(context_.display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(context_.display_, surface_);
    wl_egl_window_destroy(static_cast<wl_egl_window*>(native_));
}

void WaylandEglContext::Window::resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    wl_egl_window_resize(static_cast<wl_egl_window*>(native_), width_, height_, 0, 0);
}

bool WaylandEglContext::Window::makeCurrent() {
    if (!eglMakeCurrent(context_.display_, surface_, surface_, context_.context_)) return false;
    // The swap interval applies to the surface bound to the current context, so it can be set only
    // once the window is current.
    eglSwapInterval(context_.display_, 0);
    return true;
}

bool WaylandEglContext::Window::swapBuffers() { return eglSwapBuffers(context_.display_, surface_) == EGL_TRUE; }

} // namespace fernlow::platform
