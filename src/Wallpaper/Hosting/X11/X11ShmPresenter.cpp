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

void X11ShmPresenter::detach() {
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
    // By the next frame the server has long copied the last one; the round trip only makes sure of it.
    if (putPending_) XSync(display_, False);
    const std::size_t bytes = static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height);
    int x = 0;
    int y = 0;
    int w = width;
    int h = height;
    if (part) {
        x = std::clamp(part->x, 0, width);
        y = std::clamp(part->y, 0, height);
        w = std::clamp(part->x + part->width, x, width) - x;
        h = std::clamp(part->y + part->height, y, height) - y;
        if (w == 0 || h == 0) return true;
    }
    if (w == width && h == height) {
        glGetTextureImage(frame.id(), 0, GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes), image_->data);
    } else {
        // Only the part's rows and columns are read, into their places in the segment.
        const std::size_t offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(image_->bytes_per_line) +
                                   static_cast<std::size_t>(x) * 4;
        glPixelStorei(GL_PACK_ROW_LENGTH, width);
        glGetTextureSubImage(frame.id(), 0, x, y, 0, w, h, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                             static_cast<GLsizei>(bytes - offset), image_->data + offset);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    XShmPutImage(display_, window_, gc_, image_, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                 False);
    XFlush(display_);
    putPending_ = true;
    return true;
}

} // namespace fernlow::wallpaper
