#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fernlow::render {
class GlContextOwner;
class Texture;
} // namespace fernlow::render

namespace fernlow::wallpaper {

// Puts a host's frames on its X11 window through one MIT-SHM segment, made for the frame's size and made again only
// when that changes. On a software rasteriser the window's GL buffer swap hands the X server a freshly allocated
// 8 MiB segment to attach for every frame; here each frame is read once from its texture into memory the server
// already maps, and copied from there by the server.
//
// The main thread only hands a frame over: a fence is set after the frame's drawing, and the presenter's own thread,
// with a GL context of the renderer's share group, waits for it, reads the frame into the segment and puts it through
// an X connection of its own. On llvmpipe that read waits on the rasteriser for tens to hundreds of milliseconds even
// once the fence has passed, and a main thread that read the frame itself answered the window manager's pings late.
// A frame counts as put once the server has said it finished copying it (the MIT-SHM completion event): the window
// then shows it and the segment may be overwritten, with no round trip made per frame. The public calls are for the main thread, with the
// renderer's context current.
class X11ShmPresenter {
public:
    // A rectangle of the frame in pixels, top row first.
    struct Part {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Copies a part of a BGRA 8-bit texture into memory laid out in rows of rowLength pixels, at most room bytes
    // from into. Runs on the presenter's thread with its context current.
    using Read = std::function<void(unsigned texture, const Part& part, int rowLength, std::size_t room, char* into)>;
    // The read the presenter makes unless told otherwise: glGetTextureSubImage straight into the segment.
    static void readTexture(unsigned texture, const Part& part, int rowLength, std::size_t room, char* into);

    // Nothing when the display lacks MIT-SHM, the window's visual is not 24- or 32-bit true colour in the frame's
    // byte order, no segment can be attached (a display on another machine) or there is no context to read with: the
    // window then presents through GL. context is a context of the renderer's share group, made on the main thread
    // and made current on the presenter's. readDone is called on the presenter's thread whenever a frame's read is
    // over, so that the main thread can ask putWhenRead without polling.
    static std::unique_ptr<X11ShmPresenter> make(Display* display, Window window, int width, int height,
                                                 std::unique_ptr<render::GlContextOwner> context,
                                                 std::function<void()> readDone = {}, Read read = readTexture);
    ~X11ShmPresenter();
    X11ShmPresenter(const X11ShmPresenter&) = delete;
    X11ShmPresenter& operator=(const X11ShmPresenter&) = delete;

    // Hands a frame over for the window: all of it, or only a part of it (the rest of the window keeps what it
    // showed). A frame handed over while the one before still waits for its rendering joins it: both parts are put
    // together, each pixel from the newer; one handed over while the one before is being read is put after it. Never
    // waits for the GPU or the presenter's thread. False when a segment of a new size could not be made or the
    // presenter's context failed; the presenter is then of no further use.
    bool present(const render::Texture& frame, std::optional<Part> part = std::nullopt);

    // Called on the presenter's thread with a still's pixels and the still itself, which must go back to the main
    // thread to be let go of there.
    using StillRead = std::function<void(std::shared_ptr<render::Texture> still, std::vector<std::uint8_t> bytes)>;
    // Reads a whole still picture on the presenter's thread once the GPU has drawn what was issued so far; never
    // waits. A read of a screen-sized picture holds a software rasteriser's caller for a tenth of a second and more.
    void readStill(std::shared_ptr<render::Texture> still, StillRead done);

    // Learns of the frames the presenter's thread has finished since the last ask, without waiting; true when one
    // of them was put on the window.
    bool putWhenRead();
    // A frame handed over is still waited for, or being read, as far as the last putWhenRead knew: its texture must
    // not be drawn into yet.
    bool frameInFlight() const { return handedOver_ != seenDone_; }

    // Segments attached so far: one, and one more for each change of the frame's size.
    long segmentsMade() const { return segmentsMade_; }

private:
    struct Job {
        unsigned texture = 0;
        Part part;
        int width = 0;
        int height = 0;
        void* fence = nullptr;
    };

    struct StillJob {
        std::shared_ptr<render::Texture> still;
        StillRead done;
        void* fence = nullptr;
    };

    X11ShmPresenter(Display* display, Window window, Visual* visual, int depth, Read read,
                    std::function<void()> readDone);
    bool attach(int width, int height);
    void detach();
    // Presenter's thread: reads and puts one frame; true when it was put.
    bool serve(Job& job);
    void run(std::unique_ptr<render::GlContextOwner> context);
    // Presenter's thread: waits for a fence in slices; false when it failed or the presenter is stopping.
    bool waitFor(void* fence);
    // Presenter's thread: waits until the server has copied the last put out of the segment.
    void waitForPut();
    // Takes the X events of the own connection; an error ends the put it answers. True when one was an error.
    bool takeEvents();

    // The presenter's own connection, used by its thread alone once that runs.
    Display* display_;
    Window window_;
    Visual* visual_;
    int depth_;
    Read read_;
    std::function<void()> readDone_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    int completionEvent_ = 0;
    // A put the server may still be reading from: the next frame must not overwrite the segment before it is done.
    bool putPending_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    // Handed over and not yet taken by the presenter's thread.
    std::optional<Job> waiting_;
    // Stills handed over and not yet read; one the thread gave up at its end goes back here, so that the main
    // thread lets go of its texture.
    std::deque<StillJob> stills_;
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> broken_{false};
    std::atomic<long> done_{0};
    std::atomic<long> put_{0};
    std::atomic<long> segmentsMade_{0};

    // Main thread's own count of what it handed over and learnt back.
    long handedOver_ = 0;
    long seenDone_ = 0;
    long seenPut_ = 0;
    int width_ = 0;
    int height_ = 0;

    std::thread worker_;
};

} // namespace fernlow::wallpaper
