#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <memory>
#include <optional>

namespace fernlow::render {
class Texture;
}

namespace fernlow::wallpaper {

// Puts a host's frames on its X11 window through one MIT-SHM segment, made for the frame's size and made again only
// when that changes. On a software rasteriser the window's GL buffer swap hands the X server a freshly allocated
// 8 MiB segment to attach for every frame; here each frame is read once from its texture into memory the server
// already maps, and copied from there by the server. Main thread only, with the renderer's context current.
class X11ShmPresenter {
public:
    // Nothing when the display lacks MIT-SHM, the window's visual is not 24- or 32-bit true colour in the frame's
    // byte order, or no segment can be attached (a display on another machine): the window then presents through GL.
    static std::unique_ptr<X11ShmPresenter> make(Display* display, Window window, int width, int height);
    ~X11ShmPresenter();
    X11ShmPresenter(const X11ShmPresenter&) = delete;
    X11ShmPresenter& operator=(const X11ShmPresenter&) = delete;

    // A rectangle of the frame in pixels, top row first.
    struct Part {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Reads a BGRA 8-bit frame into the segment and puts it on the window: all of it, or only a part of it (the rest
    // of the window keeps what it showed). False when a segment of a new size could not be made; the presenter is
    // then of no further use.
    bool present(const render::Texture& frame, std::optional<Part> part = std::nullopt);

    // Segments attached so far: one, and one more for each change of the frame's size.
    long segmentsMade() const { return segmentsMade_; }

private:
    X11ShmPresenter(Display* display, Window window, Visual* visual, int depth);
    bool attach(int width, int height);
    void detach();

    Display* display_;
    Window window_;
    Visual* visual_;
    int depth_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    // A put the server may still be reading from: the next frame must not overwrite the segment before it is done.
    bool putPending_ = false;
    long segmentsMade_ = 0;
};

} // namespace fernlow::wallpaper
