#include "Wallpaper/Hosting/X11/X11ShmPresenter.h"

#include "Render/Gpu/Gl.h"
#include "Render/Gpu/Texture.h"

#include <X11/Xutil.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>

namespace fernlow::wallpaper {

namespace {

// Xlib reports a failed request through a process-wide handler; the attach is the one request here that a server
// may refuse (it cannot map the segment), and it is checked at once with a round trip.
std::atomic<bool> attachRefused{false};

int noteRefusal(Display*, XErrorEvent*) {
    attachRefused = true;
    return 0;
}

} // namespace

std::unique_ptr<X11ShmPresenter> X11ShmPresenter::make(Display* display, Window window, int width, int height) {
    if (!display || !window || width < 1 || height < 1 || !XShmQueryExtension(display)) return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return nullptr;
    const Visual* visual = attributes.visual;
    // The frame's bytes are blue, green, red, alpha: exactly a little-endian 32-bit pixel with red in bits 16-23.
    const bool sameOrder = (attributes.depth == 24 || attributes.depth == 32) && visual->c_class == TrueColor &&
                           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                           ImageByteOrder(display) == LSBFirst;
    if (!sameOrder) return nullptr;
    std::unique_ptr<X11ShmPresenter> presenter(
        new X11ShmPresenter(display, window, attributes.visual, attributes.depth));
    if (!presenter->gc_ || !presenter->attach(width, height)) return nullptr;
    return presenter;
}

X11ShmPresenter::X11ShmPresenter(Display* display, Window window, Visual* visual, int depth)
    : display_(display), window_(window), visual_(visual), depth_(depth) {
    gc_ = XCreateGC(display_, window_, 0, nullptr);
}

X11ShmPresenter::~X11ShmPresenter() {
    detach();
    if (gc_) XFreeGC(display_, gc_);
    XFlush(display_);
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

    attachRefused = false;
    XSync(display_, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteRefusal);
    const bool sent = XShmAttach(display_, &segment_);
    XSync(display_, False);
    XSetErrorHandler(previous);
    // Marked for removal now: it goes once both sides have let go of it, even if this process dies.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!sent || attachRefused) {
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

void X11ShmPresenter::dropRead() {
    if (readFence_) glDeleteSync(static_cast<GLsync>(readFence_));
    readFence_ = nullptr;
}

void X11ShmPresenter::detach() {
    dropRead();
    if (!image_) return;
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    segment_ = {};
    putPending_ = false;
}

bool X11ShmPresenter::present(const render::Texture& frame, std::optional<Part> part) {
    const int width = frame.width();
    const int height = frame.height();
    if (!image_ || image_->width != width || image_->height != height) {
        if (!attach(width, height)) return false;
        // A new segment holds nothing yet: the whole frame goes into it.
        part.reset();
    }
    Part area{0, 0, width, height};
    if (part) {
        const int x = std::clamp(part->x, 0, width);
        const int y = std::clamp(part->y, 0, height);
        area = Part{x, y, std::clamp(part->x + part->width, x, width) - x,
                    std::clamp(part->y + part->height, y, height) - y};
        if (area.width == 0 || area.height == 0) return true;
    }
    if (readFence_) {
        // The frame before was not put yet: the two are read as one from this frame, which holds the newer pixels of
        // both, once the GPU has drawn it.
        const int right = std::max(area.x + area.width, reading_.x + reading_.width);
        const int bottom = std::max(area.y + area.height, reading_.y + reading_.height);
        area.x = std::min(area.x, reading_.x);
        area.y = std::min(area.y, reading_.y);
        area.width = right - area.x;
        area.height = bottom - area.y;
        dropRead();
    }
    // The pixels are read only once the GPU has drawn them: llvmpipe reads a texture into a pixel-pack buffer by
    // mapping it, which waits for the rendering as a read into memory does, so nothing would be gained by one.
    readFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sent on now, so that the fence can pass while the loop is elsewhere.
    glFlush();
    texture_ = frame.id();
    reading_ = area;
    return readFence_ != nullptr;
}

bool X11ShmPresenter::putWhenRead() {
    if (!readFence_) return false;
    const GLenum state = glClientWaitSync(static_cast<GLsync>(readFence_), 0, 0);
    if (state == GL_TIMEOUT_EXPIRED) return false;
    dropRead();
    // A failed wait leaves the frame's state unknown: the window keeps its picture until the next frame.
    if (state == GL_WAIT_FAILED) return false;
    // By now the server has long copied the frame before; the round trip only makes sure of it.
    if (putPending_) XSync(display_, False);
    // The frame is drawn, so the read is a copy of finished pixels; only the part's rows and columns are read, into
    // their places in the segment.
    const Part area = reading_;
    const std::size_t bytes =
        static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(image_->height);
    const std::size_t offset = static_cast<std::size_t>(area.y) * static_cast<std::size_t>(image_->bytes_per_line) +
                               static_cast<std::size_t>(area.x) * 4;
    glPixelStorei(GL_PACK_ROW_LENGTH, image_->width);
    glGetTextureSubImage(texture_, 0, area.x, area.y, 0, area.width, area.height, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(bytes - offset), image_->data + offset);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    XShmPutImage(display_, window_, gc_, image_, area.x, area.y, area.x, area.y, static_cast<unsigned>(area.width),
                 static_cast<unsigned>(area.height), False);
    XFlush(display_);
    putPending_ = true;
    return true;
}

} // namespace fernlow::wallpaper
