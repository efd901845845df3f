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
//
// The read does not wait for the frame's rendering: a fence is set after the frame's drawing, and a later turn of the
// loop (putWhenRead) reads the frame into the segment and puts it once the fence has passed. On a software
// rasteriser a frame takes tens of milliseconds to fill, and a read that waited for it held the main thread, which
// then answered the window manager's pings late.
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

    // Starts reading a BGRA 8-bit frame for the window: all of it, or only a part of it (the rest of the window keeps
    // what it showed); putWhenRead puts it once the GPU is done. A frame asked for while the one before is still
    // being read joins it: both parts are put together, each pixel from the newer. Never waits for the GPU. False when
    // a segment or buffer of a new size could not be made; the presenter is then of no further use.
    bool present(const render::Texture& frame, std::optional<Part> part = std::nullopt);

    // Puts the frame read last on the window if the GPU has finished it, without waiting; true when it was put.
    bool putWhenRead();
    // A frame is being read and was not put yet.
    bool frameInFlight() const { return readFence_ != nullptr; }

    // Segments attached so far: one, and one more for each change of the frame's size.
    long segmentsMade() const { return segmentsMade_; }

private:
    X11ShmPresenter(Display* display, Window window, Visual* visual, int depth);
    bool attach(int width, int height);
    void detach();
    void dropRead();

    Display* display_;
    Window window_;
    Visual* visual_;
    int depth_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    // A put the server may still be reading from: the next frame must not overwrite the segment before it is done.
    bool putPending_ = false;
    // The texture of the frame waited for.
    unsigned texture_ = 0;
    // Marks the end of the read in flight; null while none is.
    void* readFence_ = nullptr;
    // The part of the frame the read in flight holds.
    Part reading_{};
    long segmentsMade_ = 0;
};

} // namespace fernlow::wallpaper
