#pragma once

// Included after any Qt header: the X headers define macros (Status, Bool) that Qt's cannot stand.

#include "DesktopSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

#include <vector>

namespace fernlow::wallpaper::testing {

// A plain application window of another program over the given area, mapped raised and managed, without
// decorations so that it covers exactly what it asks for.
inline Window openUndecoratedWindow(Display* x, int left, int top, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    Window window = XCreateWindow(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel, &attributes);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = left;
    hints.y = top;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(x, window, &hints);
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } motif{2, 0, 0, 0, 0};
    Atom motifHints = XInternAtom(x, "_MOTIF_WM_HINTS", False);
    XChangeProperty(x, window, motifHints, motifHints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&motif),
                    5);
    XMapRaised(x, window);
    XSync(x, False);
    return window;
}

// A window's 32-bit property of the given type (windows, atoms, cardinals) as the server has it now; empty when the
// window has none of that type.
inline std::vector<unsigned long> windowProperty(Display* x, Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        auto* items = reinterpret_cast<unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

inline bool isViewable(Display* x, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
}

// Maps the window and waits until the server shows it. A window manager that has only just started can leave the
// session's first map request unanswered; asking again is harmless.
inline bool mapUntilViewable(Display* x, Window window) {
    using namespace std::chrono_literals;
    XMapWindow(x, window);
    XSync(x, False);
    if (!DesktopSession::runUntil([&] { return isViewable(x, window); }, 1s)) {
        XMapWindow(x, window);
        XSync(x, False);
    }
    return DesktopSession::runUntil([&] { return isViewable(x, window); }, 10s);
}

} // namespace fernlow::wallpaper::testing
