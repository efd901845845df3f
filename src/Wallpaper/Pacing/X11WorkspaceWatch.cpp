/*
 * Filters the toolkit's native X events for property changes on the root window and turns them
 * into calls of onChange_. The constructor fills in the root window and atoms before it installs
 * the filter, which compares events against them. A match only posts a task to the run loop, and
 * pending_ folds further matches into that task until it runs.
 */
#include "Wallpaper/Pacing/X11WorkspaceWatch.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace fernlow::wallpaper {

X11WorkspaceWatch::X11WorkspaceWatch(platform::RunLoop& loop, std::function<void()> onChange)
    : loop_(loop), onChange_(std::move(onChange)) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    root_ = DefaultRootWindow(display);
    activeWindow_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    currentDesktop_ = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    // The toolkit listens on the root window too; its mask is kept and property changes are added to it.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, root_, &attributes)) {
        // XSelectInput replaces this client's whole mask, so passing PropertyChangeMask alone
        // would drop the toolkit's own events.
        XSelectInput(display, root_, attributes.your_event_mask | PropertyChangeMask);
        XFlush(display);
    }
    qGuiApp->installNativeEventFilter(this);
}

X11WorkspaceWatch::~X11WorkspaceWatch() {
    if (root_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool X11WorkspaceWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; it is masked off to leave the type.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto* change = static_cast<xcb_property_notify_event_t*>(message);
    if (change->window != root_ || (change->atom != activeWindow_ && change->atom != currentDesktop_)) return false;
    if (!pending_) {
        pending_ = true;
        // The watch may be destroyed before the task runs; lock() then yields null and nothing is
        // called.
        std::weak_ptr<X11WorkspaceWatch*> weak = self_;
        loop_.post([weak] {
            auto self = weak.lock();
            if (!self) return;
            (*self)->pending_ = false;
            // pending_ is already cleared here, so a change arriving during the callback posts a
            // new task.
            if ((*self)->onChange_) (*self)->onChange_();
        });
    }
    // The toolkit sees every event as before.
    return false;
}

} // namespace fernlow::wallpaper
