#include "Wallpaper/Pointer/HitProxyPanel.h"

#include "Wallpaper/Pointer/HandCursors.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cmath>
#include <vector>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

namespace fernlow::wallpaper {

namespace {

using XWindow = ::Window;
using XCursor = ::Cursor;

// Edges this close to a whole pixel count as on it, so that a scale of 1.5 does not widen a panel by a pixel for
// a rounding error.
constexpr double pixelSlack = 1e-6;

// One picture as the two bitmaps of a core cursor: where it shows, and where it shows the dark ink.
XCursor makeCursor(Display* display, XWindow root, const HandCursors::Picture& picture) {
    int rowBytes = (picture.width + 7) / 8;
    std::vector<char> ink(rowBytes * picture.height, 0);
    std::vector<char> shape(rowBytes * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            HandCursors::Pixel pixel = picture.at(x, y);
            // Bitmaps keep their leftmost pixel in the lowest bit.
            char bit = static_cast<char>(1 << (x % 8));
            if (pixel != HandCursors::Pixel::clear) shape[y * rowBytes + x / 8] |= bit;
            if (pixel == HandCursors::Pixel::outline) ink[y * rowBytes + x / 8] |= bit;
        }
    }
    Pixmap source = XCreateBitmapFromData(display, root, ink.data(), picture.width, picture.height);
    Pixmap mask = XCreateBitmapFromData(display, root, shape.data(), picture.width, picture.height);
    XColor dark{};
    XColor light{};
    light.red = light.green = light.blue = 0xffff;
    dark.flags = light.flags = DoRed | DoGreen | DoBlue;
    XCursor cursor = XCreatePixmapCursor(display, source, mask, &dark, &light, static_cast<unsigned>(picture.hotX),
                                         static_cast<unsigned>(picture.hotY));
    XFreePixmap(display, source);
    XFreePixmap(display, mask);
    return cursor;
}

} // namespace

struct HitProxyPanel::Connection {
    Display* display = nullptr;
    XWindow root = None;
    XWindow window = None;
    XCursor openHand = None;
    XCursor closedHand = None;
    XCursor arrow = None;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Connection() {
        notifier.reset();
        if (!display) return;
        if (window != None) XDestroyWindow(display, window);
        for (XCursor cursor : {openHand, closedHand, arrow}) {
            if (cursor != None) XFreeCursor(display, cursor);
        }
        XCloseDisplay(display);
    }
};

HitProxyPanel::PixelMap HitProxyPanel::PixelMap::unscaled(const ScreenInfo::Rect& frame,
                                                          const platform::DesktopProbe::Rect& primaryPixels) {
    // Screen points count up from the primary screen's bottom edge, root pixels down from the root's top.
    return {frame, {primaryPixels.minX() + frame.minX(), primaryPixels.maxY() - frame.maxY(), frame.width,
                    frame.height}};
}

platform::DesktopProbe::Rect HitProxyPanel::PixelMap::toPixels(const ScreenInfo::Rect& rect) const {
    double sx = frame.width > 0 ? pixels.width / frame.width : 1;
    double sy = frame.height > 0 ? pixels.height / frame.height : 1;
    double left = pixels.minX() + (rect.minX() - frame.minX()) * sx;
    double top = pixels.minY() + (frame.maxY() - rect.maxY()) * sy;
    double right = left + rect.width * sx;
    double bottom = top + rect.height * sy;
    double x0 = std::floor(left + pixelSlack);
    double y0 = std::floor(top + pixelSlack);
    double x1 = std::max(std::ceil(right - pixelSlack), x0 + 1);
    double y1 = std::max(std::ceil(bottom - pixelSlack), y0 + 1);
    return {x0, y0, x1 - x0, y1 - y0};
}

ScreenInfo::Point HitProxyPanel::PixelMap::toScreen(platform::DesktopProbe::Point pixel) const {
    double sx = frame.width > 0 && pixels.width > 0 ? frame.width / pixels.width : 1;
    double sy = frame.height > 0 && pixels.height > 0 ? frame.height / pixels.height : 1;
    return {frame.minX() + (pixel.x - pixels.minX()) * sx, frame.maxY() - (pixel.y - pixels.minY()) * sy};
}

platform::Result<std::unique_ptr<HitProxyPanel>> HitProxyPanel::open(const PixelMap& map,
                                                                     const std::string& displayName) {
    auto x = std::make_unique<Connection>();
    x->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!x->display) {
        std::string shown = displayName.empty() ? "the default display" : "\"" + displayName + "\"";
        return platform::Error("cannot open the X display " + shown + " for the click-catching panel");
    }
    Display* display = x->display;
    x->root = DefaultRootWindow(display);

    unsigned bestWidth = 0;
    unsigned bestHeight = 0;
    XQueryBestCursor(display, x->root, HandCursors::size, HandCursors::size, &bestWidth, &bestHeight);
    if (bestWidth >= static_cast<unsigned>(HandCursors::size) && bestHeight >= static_cast<unsigned>(HandCursors::size)) {
        x->openHand = makeCursor(display, x->root, HandCursors::openHand());
        x->closedHand = makeCursor(display, x->root, HandCursors::closedHand());
    } else {
        // A server that would shrink our pictures gets the hands of its own cursor font instead.
        x->openHand = XCreateFontCursor(display, XC_hand2);
        x->closedHand = XCreateFontCursor(display, XC_fleur);
    }
    x->arrow = XCreateFontCursor(display, XC_left_ptr);

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | Button1MotionMask | EnterWindowMask;
    attributes.cursor = x->openHand;
    // An input-only window has no depth, no border and nothing to draw: it cannot show, whatever the server does.
    x->window = XCreateWindow(display, x->root, 0, 0, 10, 10, 0, 0, InputOnly, CopyFromParent,
                              CWOverrideRedirect | CWEventMask | CWCursor, &attributes);

    // Named and owned, so that tools that list windows can tell what it is.
    XStoreName(display, x->window, "Fernlow click catcher");
    XClassHint hint{const_cast<char*>("fernlow"), const_cast<char*>("Fernlow")};
    XSetClassHint(display, x->window, &hint);
    unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(display, x->window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XFlush(display);

    std::unique_ptr<HitProxyPanel> panel(new HitProxyPanel(std::move(x), map));
    if (QCoreApplication::instance()) {
        panel->x_->notifier =
            std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
        HitProxyPanel* self = panel.get();
        QObject::connect(panel->x_->notifier.get(), &QSocketNotifier::activated, [self] { self->processEvents(); });
    }
    return panel;
}

HitProxyPanel::HitProxyPanel(std::unique_ptr<Connection> connection, const PixelMap& map)
    : x_(std::move(connection)), map_(map) {}

HitProxyPanel::~HitProxyPanel() = default;

std::uint64_t HitProxyPanel::windowId() const { return x_->window; }

int HitProxyPanel::connectionNumber() const { return ConnectionNumber(x_->display); }

void HitProxyPanel::setFrame(const ScreenInfo::Rect& frame) {
    frame_ = frame;
    platform::DesktopProbe::Rect pixels = map_.toPixels(frame);
    if (pixels == pixels_) return;
    pixels_ = pixels;
    XMoveResizeWindow(x_->display, x_->window, static_cast<int>(pixels.x), static_cast<int>(pixels.y),
                      static_cast<unsigned>(pixels.width), static_cast<unsigned>(pixels.height));
    XFlush(x_->display);
}

void HitProxyPanel::orderFront() {
    // Raised over every window when it shows; a window raised later covers it, which is right, since hover then
    // finds that window over the target and takes the panel away.
    XMapRaised(x_->display, x_->window);
    XFlush(x_->display);
    visible_ = true;
}

void HitProxyPanel::orderOut() {
    XUnmapWindow(x_->display, x_->window);
    XFlush(x_->display);
    visible_ = false;
    // An unmapped window loses the pointer grab of its press, and with it the release.
    pressed_ = false;
}

void HitProxyPanel::show(Cursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    XCursor shape = cursor == Cursor::openHand ? x_->openHand : cursor == Cursor::closedHand ? x_->closedHand : x_->arrow;
    XDefineCursor(x_->display, x_->window, shape);
    XFlush(x_->display);
}

void HitProxyPanel::processEvents() {
    Display* display = x_->display;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.xany.window != x_->window) continue;
        switch (event.type) {
        case EnterNotify:
            show(pressed_ ? Cursor::closedHand : Cursor::openHand);
            break;
        case ButtonPress: {
            // Only the primary button picks things up; the others, and the wheel, do nothing on the meadow.
            if (event.xbutton.button != Button1 || pressed_) break;
            pressed_ = true;
            show(Cursor::closedHand);
            ScreenInfo::Point at = map_.toScreen({double(event.xbutton.x_root), double(event.xbutton.y_root)});
            if (onDown) onDown(at);
            break;
        }
        case MotionNotify: {
            // Only the latest position of a burst matters.
            while (XCheckTypedWindowEvent(display, x_->window, MotionNotify, &event)) {
            }
            if (!pressed_) break;
            ScreenInfo::Point at = map_.toScreen({double(event.xmotion.x_root), double(event.xmotion.y_root)});
            if (onDrag) onDrag(at);
            break;
        }
        case ButtonRelease: {
            if (event.xbutton.button != Button1 || !pressed_) break;
            pressed_ = false;
            show(Cursor::arrow);
            ScreenInfo::Point at = map_.toScreen({double(event.xbutton.x_root), double(event.xbutton.y_root)});
            if (onUp) onUp(at);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace fernlow::wallpaper
