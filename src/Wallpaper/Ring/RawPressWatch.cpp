/*
 * Opens an X connection of its own, turns raw button events on the root window on or off, and
 * hands presses to onPress. The constructor sets x_ and the notifier after its X checks have
 * passed, so a null x_ means unavailable, and setWatching and drain then return at once. The
 * socket notifier calls drain when the connection has input; drain empties the queue and filters
 * it.
 */
#include "Wallpaper/Ring/RawPressWatch.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace fernlow::wallpaper {

struct RawPressWatch::Connection {
    Display* display = nullptr;
    Window root = 0;
    int opcode = 0;

    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

RawPressWatch::RawPressWatch() {
    // Held locally until the checks pass: an early return destroys it, which closes the display.
    auto x = std::make_unique<Connection>();
    x->display = XOpenDisplay(nullptr);
    if (!x->display) return;
    int event = 0, error = 0;
    if (!XQueryExtension(x->display, "XInputExtension", &x->opcode, &event, &error)) return;
    // Raw events on the root window come with XInput 2.1; they reach every client, grabs or not, from 2.2 on.
    int major = 2, minor = 2;
    if (XIQueryVersion(x->display, &major, &minor) != Success || major < 2) return;
    x->root = DefaultRootWindow(x->display);
    x_ = std::move(x);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(x_->display), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

RawPressWatch::~RawPressWatch() {
    // Cleared first, because setWatching(false) drains the queue and must not call back into an
    // owner that may be going away. The notifier goes before the connection whose descriptor it
    // watches.
    onPress = nullptr;
    setWatching(false);
    notifier_.reset();
}

bool RawPressWatch::isAvailable() const { return x_ != nullptr; }

void RawPressWatch::setWatching(bool watching) {
    if (!x_ || watching == watching_) return;
    watching_ = watching;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    // The mask replaces this client's earlier selection for the window, so all zero bits end it.
    if (watching) XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(x_->display, x_->root, &mask, 1);
    XFlush(x_->display);
    // Presses queued before the selection changed belong to no one now.
    if (!watching) drain();
}

void RawPressWatch::drain() {
    if (!x_) return;
    while (XPending(x_->display) > 0) {
        XEvent event;
        XNextEvent(x_->display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != x_->opcode) continue;
        if (!XGetEventData(x_->display, cookie)) continue;
        int button = 0;
        // Read before XFreeEventData releases the data.
        if (cookie->evtype == XI_RawButtonPress) button = static_cast<const XIRawEvent*>(cookie->data)->detail;
        XFreeEventData(x_->display, cookie);
        // Buttons 4 to 7 are the wheels: scrolling is not a press.
        if (!watching_ || button < 1 || button > 3 || !onPress) continue;
        // A raw event carries no screen position, so the pointer is asked for it. The call returns
        // False when the pointer is on another X screen, and the press is then dropped.
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned state = 0;
        if (!XQueryPointer(x_->display, x_->root, &root, &child, &rootX, &rootY, &x, &y, &state)) continue;
        onPress(button, ScreenInfo::Point{static_cast<double>(rootX), static_cast<double>(rootY)});
    }
}

} // namespace fernlow::wallpaper
