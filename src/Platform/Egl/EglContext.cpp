/*
 * Makes OpenGL core contexts that need no surface, either on a process-wide surfaceless display or
 * on a display handed in by the caller. Both factories check for the extensions they depend on,
 * then go through one helper that binds the API and creates the context. The resulting object owns
 * the context but not the display, which outlives it by being left initialised or through the hold
 * it stores. Current state belongs to the calling thread, so a new context must be made current on
 * the thread that will use it.
 */
#include "Platform/Egl/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>
#include <string>
#include <string_view>

namespace fernlow::platform {

namespace {

std::string eglErrorText(EGLint code) {
    switch (code) {
    case EGL_SUCCESS: return "no error";
    case EGL_NOT_INITIALIZED: return "EGL is not initialised";
    case EGL_BAD_ACCESS: return "the context is current on another thread";
    case EGL_BAD_ALLOC: return "out of memory";
    case EGL_BAD_ATTRIBUTE: return "an attribute is not supported";
    case EGL_BAD_CONFIG: return "bad configuration";
    case EGL_BAD_CONTEXT: return "bad context";
    case EGL_BAD_DISPLAY: return "bad display";
    case EGL_BAD_MATCH: return "the requested version or profile is not available";
    case EGL_BAD_PARAMETER: return "bad parameter";
    case EGL_CONTEXT_LOST: return "the context was lost";
    default: return "EGL error " + std::to_string(code);
    }
}

// Matches whole names in a space-separated list, because one extension's name may begin another's.
// Looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the hit at 0 ends before '_'
// and is passed over, and the one at 19 ends the list and counts. A null list, which a failed
// query returns, holds nothing.
bool hasExtension(const char* list, std::string_view name) {
    if (!list) return false;
    std::string_view all(list);
    std::size_t at = 0;
    while ((at = all.find(name, at)) != std::string_view::npos) {
        std::size_t end = at + name.size();
        bool starts = at == 0 || all[at - 1] == ' ';
        bool ends = end == all.size() || all[end] == ' ';
        if (starts && ends) return true;
        at = end;
    }
    return false;
}

// The one surfaceless display of the process. EGL does not count initialisations, so terminating it would pull
// it from under every other context; it is made once and left for the process's exit to clean up.
struct SurfacelessDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string failure;
};

// The first call does the work and later ones, from any thread, get the same answer. A failure
// returns normally from the lambda, so call_once counts it as done: the reason is kept and nothing
// is tried again.
const SurfacelessDisplay& surfacelessDisplay() {
    static SurfacelessDisplay shared;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            shared.failure = "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless is missing)";
            return;
        }
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            shared.failure = "EGL has no eglGetPlatformDisplayEXT";
            return;
        }
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) {
            shared.failure = "no surfaceless EGL display: " + eglErrorText(eglGetError());
            return;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) {
            shared.failure = "the surfaceless EGL display cannot be initialised: " + eglErrorText(eglGetError());
            return;
        }
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        // The first extension lets a context be current with no surface; the second permits
        // EGL_NO_CONFIG_KHR in createSurfaceless().
        if (!hasExtension(extensions, "EGL_KHR_surfaceless_context") ||
            !hasExtension(extensions, "EGL_KHR_no_config_context")) {
            shared.failure = "the EGL display cannot make contexts without a surface";
            return;
        }
        // Stored only after each check has passed, so a display other than EGL_NO_DISPLAY means it
        // is ready for use.
        shared.display = display;
    });
    return shared;
}

// A core-profile context of the asked version; `what` says in a failure which kind of context it was to be.
Result<EGLContext> coreContext(EGLDisplay display, EGLConfig config, EGLContext share, int major, int minor,
                               const char* what) {
    // The bound API is per-thread state and starts as OpenGL ES, so it is set before each
    // creation; without it the attributes below would ask for an ES context.
    if (!eglBindAPI(EGL_OPENGL_API)) return Error("EGL cannot bind the OpenGL API: " + eglErrorText(eglGetError()));
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, major,
        EGL_CONTEXT_MINOR_VERSION, minor,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, share, attributes);
    if (context == EGL_NO_CONTEXT) {
        return Error("no OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " " + what + ": " +
                     eglErrorText(eglGetError()));
    }
    return context;
}

} // namespace

Result<std::unique_ptr<EglContext>> EglContext::createSurfaceless(int major, int minor, const EglContext* shareWith) {
    const SurfacelessDisplay& display = surfacelessDisplay();
    if (display.display == EGL_NO_DISPLAY) return Error(display.failure);
    // EGL_NO_CONTEXT starts a new share group.
    EGLContext share = shareWith ? static_cast<EGLContext>(shareWith->context_) : EGL_NO_CONTEXT;
    Result<EGLContext> context = coreContext(display.display, EGL_NO_CONFIG_KHR, share, major, minor, "core context");
    if (!context) return context.error();
    // No hold is passed, as the shared display is never terminated.
    return std::unique_ptr<EglContext>(new EglContext(display.display, context.value()));
}

Result<std::unique_ptr<EglContext>> EglContext::createShared(void* display, void* config, void* shareWith,
                                                           std::shared_ptr<void> displayHold, int major, int minor) {
    // Checked before creation, since makeCurrent() always passes EGL_NO_SURFACE and would fail
    // later on such a display.
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return Error("the EGL display cannot make a context current without a surface");
    Result<EGLContext> context = coreContext(display, static_cast<EGLConfig>(config), static_cast<EGLContext>(shareWith),
                                             major, minor, "core context to share with");
    if (!context) return context.error();
    return std::unique_ptr<EglContext>(new EglContext(display, context.value(), std::move(displayHold)));
}

// Releasing first matters because EGL puts off destroying a context while it is current. Only the
// calling thread's binding can be undone here. displayHold_ is released after this body, as
// members are, so the display is still held during both calls.
EglContext::~EglContext() {
    if (isCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

Result<void> EglContext::makeCurrent() const {
    // Fails with EGL_BAD_ACCESS while the context is current on another thread, which has to call
    // doneCurrent() first.
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        return Error("the OpenGL context cannot be made current: " + eglErrorText(eglGetError()));
    }
    return {};
}

void EglContext::doneCurrent() const {
    // The check keeps a different context that has since become current on this thread from being
    // dropped.
    if (isCurrent()) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglContext::isCurrent() const { return eglGetCurrentContext() == static_cast<EGLContext>(context_); }

void* EglContext::procAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

} // namespace fernlow::platform
