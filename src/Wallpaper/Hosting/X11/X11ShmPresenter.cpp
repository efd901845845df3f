#include "Wallpaper/Hosting/X11/X11ShmPresenter.h"

#include "Render/Gpu/GlContextOwner.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/Texture.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace fernlow::wallpaper {

namespace {

// How long the presenter's thread waits at a time, for a fence or the server, before it looks whether it is to stop.
constexpr auto waitSlice = std::chrono::milliseconds(20);

} // namespace

void X11ShmPresenter::readTexture(unsigned texture, const Part& part, int rowLength, std::size_t room, char* into) {
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glGetTextureSubImage(texture, 0, part.x, part.y, 0, part.width, part.height, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(room), into);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

std::unique_ptr<X11ShmPresenter> X11ShmPresenter::make(Display* display, Window window, int width, int height,
                                                       std::unique_ptr<render::GlContextOwner> context,
                                                       std::function<void()> readDone, Read read) {
    if (!display || !window || width < 1 || height < 1 || !context || !read) return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return nullptr;
    const Visual* visual = attributes.visual;
    // The frame's bytes are blue, green, red, alpha: exactly a little-endian 32-bit pixel with red in bits 16-23.
    const bool sameOrder = (attributes.depth == 24 || attributes.depth == 32) && visual->c_class == TrueColor &&
                           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                           ImageByteOrder(display) == LSBFirst;
    if (!sameOrder) return nullptr;

    // A connection of the presenter's own, so that its thread puts frames without sharing the toolkit's. Its events
    // and errors are read through XCB: an Xlib error handler is process-wide, and the default one ends the process.
    Display* own = XOpenDisplay(DisplayString(display));
    if (!own) return nullptr;
    XSetEventQueueOwner(own, XCBOwnsEventQueue);
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(own, VisualIDMask, &wanted, &found);
    if (!info || found < 1 || !XShmQueryExtension(own)) {
        if (info) XFree(info);
        XCloseDisplay(own);
        return nullptr;
    }
    Visual* ownVisual = info->visual;
    XFree(info);
    std::unique_ptr<X11ShmPresenter> presenter(
        new X11ShmPresenter(own, window, ownVisual, attributes.depth, std::move(read), std::move(readDone)));
    if (!presenter->gc_ || !presenter->attach(width, height)) return nullptr;
    presenter->width_ = width;
    presenter->height_ = height;
    presenter->worker_ = std::thread([p = presenter.get(), context = std::move(context)]() mutable {
        pthread_setname_np(pthread_self(), "Fernlow.present");
        p->run(std::move(context));
    });
    return presenter;
}

X11ShmPresenter::X11ShmPresenter(Display* display, Window window, Visual* visual, int depth, Read read,
                                 std::function<void()> readDone)
    : display_(display), window_(window), visual_(visual), depth_(depth), read_(std::move(read)),
      readDone_(std::move(readDone)) {
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    completionEvent_ = XShmGetEventBase(display_) + ShmCompletion;
}

X11ShmPresenter::~X11ShmPresenter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // A frame or still never taken: their fences belong to the share group, whose main context is current here.
    if (waiting_) glDeleteSync(static_cast<GLsync>(waiting_->fence));
    for (StillJob& job : stills_) {
        if (job.fence) glDeleteSync(static_cast<GLsync>(job.fence));
    }
    stills_.clear();
    detach();
    if (gc_) XFreeGC(display_, gc_);
    XCloseDisplay(display_);
}

bool X11ShmPresenter::takeEvents() {
    bool refused = false;
    xcb_connection_t* connection = XGetXCBConnection(display_);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        const int type = event->response_type & 0x7F;
        // An error on this connection can only answer the put (a window gone) or the attach: either way nothing of
        // the segment is being read any more.
        if (type == 0 || type == completionEvent_) putPending_ = false;
        refused = refused || type == 0;
        std::free(event);
    }
    if (xcb_connection_has_error(connection)) {
        putPending_ = false;
        broken_ = true;
        refused = true;
    }
    return refused;
}

void X11ShmPresenter::waitForPut() {
    xcb_connection_t* connection = XGetXCBConnection(display_);
    while (putPending_ && !stopping_) {
        takeEvents();
        if (!putPending_) return;
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        (void)poll(&ready, 1, static_cast<int>(waitSlice.count()));
    }
}

bool X11ShmPresenter::attach(int width, int height) {
    detach();
    image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &segment_,
                             static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image_) return false;
    if (image_->bits_per_pixel != 32 || image_->bytes_per_line != width * 4) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height);
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    void* memory = shmat(segment_.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    segment_.shmaddr = static_cast<char*>(memory);
    image_->data = segment_.shmaddr;
    segment_.readOnly = False;

    // The attach is the one request here that a server may refuse (it cannot map the segment); its error comes
    // back on this connection before the round trip's answer.
    const bool sent = XShmAttach(display_, &segment_);
    XSync(display_, False);
    const bool refused = takeEvents();
    // Marked for removal now: it goes once both sides have let go of it, even if this process dies.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!sent || refused) {
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        segment_ = {};
        return false;
    }
    ++segmentsMade_;
    return true;
}

void X11ShmPresenter::detach() {
    if (!image_) return;
    XShmDetach(display_, &segment_);
    // The server handles the detach after any put still reading the segment.
    XSync(display_, False);
    takeEvents();
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    segment_ = {};
    putPending_ = false;
}

bool X11ShmPresenter::present(const render::Texture& frame, std::optional<Part> part) {
    if (broken_) return false;
    const int width = frame.width();
    const int height = frame.height();
    const bool resized = width != width_ || height != height_;
    // A segment of a new size holds nothing yet: the whole frame goes into it.
    if (resized) part.reset();
    Part area{0, 0, width, height};
    if (part) {
        const int x = std::clamp(part->x, 0, width);
        const int y = std::clamp(part->y, 0, height);
        area = Part{x, y, std::clamp(part->x + part->width, x, width) - x,
                    std::clamp(part->y + part->height, y, height) - y};
        if (area.width == 0 || area.height == 0) return true;
    }
    width_ = width;
    height_ = height;
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!fence) return false;
    // Sent on now, so that the fence can pass while the presenter's thread waits for it.
    glFlush();
    {
        std::lock_guard lock(mutex_);
        if (!waiting_) {
            ++handedOver_;
        } else {
            if (!resized) {
                // The frame before was not taken yet: the two are read as one from this frame, which holds the
                // newer pixels of both, once the GPU has drawn it. One of another size is simply left unread.
                const Part& before = waiting_->part;
                const int right = std::max(area.x + area.width, before.x + before.width);
                const int bottom = std::max(area.y + area.height, before.y + before.height);
                area.x = std::min(area.x, before.x);
                area.y = std::min(area.y, before.y);
                area.width = right - area.x;
                area.height = bottom - area.y;
            }
            glDeleteSync(static_cast<GLsync>(waiting_->fence));
        }
        waiting_ = Job{frame.id(), area, width, height, fence};
    }
    wake_.notify_one();
    return true;
}

void X11ShmPresenter::readStill(std::shared_ptr<render::Texture> still, StillRead done) {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    {
        std::lock_guard lock(mutex_);
        stills_.push_back(StillJob{std::move(still), std::move(done), fence});
    }
    wake_.notify_one();
}

bool X11ShmPresenter::putWhenRead() {
    const long done = done_;
    if (done == seenDone_) return false;
    const long put = put_;
    const bool anyPut = put != seenPut_;
    seenDone_ = done;
    seenPut_ = put;
    return anyPut;
}

void X11ShmPresenter::run(std::unique_ptr<render::GlContextOwner> context) {
    const bool current = static_cast<bool>(context->makeCurrent());
    if (!current) broken_ = true;
    for (;;) {
        std::optional<Job> job;
        std::optional<StillJob> still;
        {
            std::unique_lock lock(mutex_);
            // Without a context no still can be read: they stay to be let go of on the main thread.
            wake_.wait(lock, [&] { return stop_ || waiting_.has_value() || (current && !stills_.empty()); });
            if (stop_) break;
            if (waiting_) {
                job = *waiting_;
                waiting_.reset();
            } else {
                still = std::move(stills_.front());
                stills_.pop_front();
            }
        }
        if (still) {
            const bool drawn = waitFor(still->fence);
            still->fence = nullptr;
            if (drawn) {
                std::vector<std::uint8_t> bytes = still->still->read(0);
                still->done(std::move(still->still), std::move(bytes));
            } else {
                std::lock_guard lock(mutex_);
                stills_.push_front(std::move(*still));
            }
            continue;
        }
        const bool put = !broken_ && serve(*job);
        if (job->fence && current) glDeleteSync(static_cast<GLsync>(job->fence));
        if (put) ++put_;
        ++done_;
        if (readDone_) readDone_();
    }
    waitForPut();
    context->doneCurrent();
}

bool X11ShmPresenter::waitFor(void* fence) {
    // Waited in slices, so that a window going away is not held for the rest of a long frame.
    GLenum state = GL_TIMEOUT_EXPIRED;
    const auto slice = static_cast<GLuint64>(std::chrono::nanoseconds(waitSlice).count());
    while (state == GL_TIMEOUT_EXPIRED && !stopping_) {
        state = glClientWaitSync(static_cast<GLsync>(fence), 0, slice);
    }
    glDeleteSync(static_cast<GLsync>(fence));
    return !stopping_ && (state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED);
}

bool X11ShmPresenter::serve(Job& job) {
    const bool drawn = waitFor(job.fence);
    job.fence = nullptr;
    // A failed wait leaves the frame's state unknown: the window keeps its picture until the next frame.
    if (!drawn) return false;
    if (!image_ || image_->width != job.width || image_->height != job.height) {
        waitForPut();
        if (!attach(job.width, job.height)) {
            broken_ = true;
            return false;
        }
    }
    if (stopping_) return false;
    const Part& area = job.part;
    const std::size_t bytes =
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(image_->height);
    const std::size_t offset = static_cast<std::size_t>(area.y) * static_cast<std::size_t>(image_->bytes_per_line) +
                               static_cast<std::size_t>(area.x) * 4;
    read_(job.texture, area, image_->width, bytes - offset, image_->data + offset);
    XShmPutImage(display_, window_, gc_, image_, area.x, area.y, area.x, area.y, static_cast<unsigned>(area.width),
                 static_cast<unsigned>(area.height), True);
    XFlush(display_);
    putPending_ = true;
    // Told as put once the server has copied it: then the window shows it, whoever looks, and the segment is free.
    waitForPut();
    return true;
}

} // namespace fernlow::wallpaper
