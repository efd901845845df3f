#pragma once

// A white window of another program over a screen, from a connection of its own: the whole area, or all of it but a
// strip at the top the height of a desktop's panel (a maximised window under a top bar). A window manager keeps the
// place and size it asks for, and shows it without a frame when it covers the whole area. Gone with the object.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fernlow::bench {

class ScreenCover {
public:
    ScreenCover(int x, int y, int width, int height, int panel = 0) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y + panel, static_cast<unsigned>(width),
                                static_cast<unsigned>(height - panel), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel, &attributes);
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y + panel;
        hints.width = width;
        hints.height = height - panel;
        XSetWMNormalHints(display_, window_, &hints);
        if (panel == 0) {
            const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
            Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
            XChangeProperty(display_, window_, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&fullscreen), 1);
        }
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~ScreenCover() {
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    ScreenCover(const ScreenCover&) = delete;
    ScreenCover& operator=(const ScreenCover&) = delete;

    bool made() const { return display_ != nullptr; }

private:
    Display* display_;
    Window window_ = 0;
};

} // namespace fernlow::bench
