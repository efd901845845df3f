/*
 * Asks the X server about the windows of a process over a connection of its own, and redefines the
 * server's monitors. windowsOf() descends the window tree from the root and describes each match,
 * while isInside() climbs from one window towards the root. setMonitors() notes the names of the
 * monitors it defines so that restoreMonitors() can delete them. While an object lives, X errors
 * are swallowed, so failures show in return values only.
 */
#include "ui/App/Shell/XDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace fernlow::app::testing {

namespace {

// X errors of windows that vanish while they are read are expected; they must not end the test program.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

// An unreachable display leaves x_ null. Check display() before calling the other methods, which
// pass x_ straight to Xlib.
XDesktop::XDesktop(const std::string& display) : x_(XOpenDisplay(display.c_str())) {
    // Xlib has one error handler for the whole process, so this also covers other connections in
    // the test program. Several objects must be destroyed in reverse order for the right handler
    // to come back.
    previousHandler_ = XSetErrorHandler(ignoreErrors);
}

XDesktop::~XDesktop() {
    // Closing the connection can still deliver errors of earlier requests, so the old handler
    // returns only afterwards.
    if (x_) XCloseDisplay(x_);
    XSetErrorHandler(previousHandler_);
}

std::optional<std::string> XDesktop::text(Window window, Atom property) {
    XTextProperty value{};
    if (!XGetTextProperty(x_, window, &value, property) || !value.value) return std::nullopt;
    std::string result(reinterpret_cast<char*>(value.value), value.nitems);
    XFree(value.value);
    return result;
}

// Adds a matching window before its descendants, and goes on below it, so nested windows with the
// same pid are listed as well.
void XDesktop::walk(Window window, pid_t pid, std::vector<WindowInfo>& found) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Xlib returns 32-bit properties as an array of unsigned long, even where long has 64 bits,
    // hence the cast in the comparison.
    if (XGetWindowProperty(x_, window, atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
        WindowInfo info;
        info.id = window;
        // The EWMH name is preferred; WM_NAME serves windows that lack it, and a window with
        // neither gets an empty title.
        info.title = text(window, atom("_NET_WM_NAME")).value_or(text(window, XA_WM_NAME).value_or(""));
        XClassHint hint{};
        if (XGetClassHint(x_, window, &hint)) {
            if (hint.res_name) info.instance = hint.res_name;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        unsigned char* types = nullptr;
        unsigned long typeCount = 0;
        if (XGetWindowProperty(x_, window, atom("_NET_WM_WINDOW_TYPE"), 0, 32, False, XA_ATOM, &type, &format,
                               &typeCount, &after, &types) == Success &&
            types) {
            auto* atoms = reinterpret_cast<Atom*>(types);
            for (unsigned long i = 0; i < typeCount; ++i) {
                char* name = XGetAtomName(x_, atoms[i]);
                if (name) info.types.emplace_back(name);
                XFree(name);
            }
            XFree(types);
        }
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x_, window, &attributes)) {
            // IsViewable also requires mapped ancestors: a mapped window inside an unmapped frame
            // does not count.
            info.viewable = attributes.map_state == IsViewable;
            Window child;
            int rx = 0, ry = 0;
            // The position in the attributes is relative to the parent, which may be a window
            // manager's frame. Translating the window's origin gives root coordinates: a frame at
            // (100, 50) holding the window at (1, 20) yields (101, 70).
            XTranslateCoordinates(x_, window, root(), 0, 0, &rx, &ry, &child);
            info.bounds = {rx, ry, attributes.width, attributes.height};
        }
        found.push_back(std::move(info));
    }
    if (data) XFree(data);

    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int childCount = 0;
    // Fails when the window has vanished meanwhile; the walk then goes on with its siblings.
    if (!XQueryTree(x_, window, &rootReturn, &parent, &children, &childCount)) return;
    for (unsigned int i = 0; i < childCount; ++i) walk(children[i], pid, found);
    if (children) XFree(children);
}

std::vector<XDesktop::WindowInfo> XDesktop::windowsOf(pid_t pid) {
    std::vector<WindowInfo> found;
    XSync(x_, False);
    walk(root(), pid, found);
    return found;
}

// The window's own class and the root's are not looked at, only those of the windows between them.
// A window that vanishes during the climb gives false.
bool XDesktop::isInside(Window window, const std::string& wmClass) {
    Window current = window;
    while (current && current != root()) {
        Window rootReturn, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x_, current, &rootReturn, &parent, &children, &count)) return false;
        if (children) XFree(children);
        current = parent;
        if (!current || current == root()) break;
        XClassHint hint{};
        if (XGetClassHint(x_, current, &hint)) {
            bool match = (hint.res_name && wmClass == hint.res_name) || (hint.res_class && wmClass == hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (match) return true;
        }
    }
    return false;
}

bool XDesktop::hasTray() {
    return XGetSelectionOwner(x_, atom("_NET_SYSTEM_TRAY_S0")) != None;
}

bool XDesktop::setMonitors(const std::vector<Rect>& monitors) {
    int eventBase, errorBase, major = 0, minor = 0;
    // Monitor objects came with RandR 1.5: version 1.5 gives 105 and passes, 1.4 gives 104 and is
    // refused.
    if (!XRRQueryExtension(x_, &eventBase, &errorBase) || !XRRQueryVersion(x_, &major, &minor) ||
        major * 100 + minor < 105)
        return false;
    XRRScreenResources* resources = XRRGetScreenResources(x_, root());
    if (!resources || resources->noutput < 1) {
        if (resources) XRRFreeScreenResources(resources);
        return false;
    }
    RROutput output = resources->outputs[0];
    int screenWidth = DisplayWidth(x_, DefaultScreen(x_)), screenMm = DisplayWidthMM(x_, DefaultScreen(x_));
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& rect = monitors[i];
        // Only the first monitor is given the real output; the others are allocated with none.
        XRRMonitorInfo* monitor = XRRAllocateMonitor(x_, i == 0 ? 1 : 0);
        std::string name = "fernlow-test-" + std::to_string(i);
        monitor->name = atom(name.c_str());
        monitor->primary = i == 0;
        monitor->automatic = False;
        monitor->x = rect.x;
        monitor->y = rect.y;
        monitor->width = rect.width;
        monitor->height = rect.height;
        // Scales the screen's physical width: on a screen of 800 pixels and 200 mm, a 400x500
        // rectangle gets 100 mm, and then 100 * 500 / 400 = 125 mm of height.
        monitor->mwidth = screenWidth > 0 ? rect.width * screenMm / screenWidth : rect.width / 4;
        monitor->mheight = monitor->mwidth * rect.height / std::max(rect.width, 1);
        if (i == 0) monitor->outputs[0] = output;
        XRRSetMonitor(x_, root(), monitor);
        XRRFreeMonitors(monitor);
        monitorNames_.push_back(atom(name.c_str()));
    }
    XRRFreeScreenResources(resources);
    XSync(x_, False);
    int count = 0;
    // Since errors are swallowed, counting the active monitors shows whether the server took the
    // layout. A false result here can still leave monitors defined, so restoreMonitors() is needed
    // then too.
    XRRMonitorInfo* now = XRRGetMonitors(x_, root(), True, &count);
    if (now) XRRFreeMonitors(now);
    return count == static_cast<int>(monitors.size());
}

void XDesktop::restoreMonitors() {
    for (Atom name : monitorNames_) XRRDeleteMonitor(x_, root(), name);
    // Forgetting the names makes a second call harmless.
    monitorNames_.clear();
    XSync(x_, False);
}

} // namespace fernlow::app::testing
