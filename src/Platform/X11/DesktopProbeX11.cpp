#include "Platform/X11/DesktopProbeX11.h"

#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>

namespace fernlow::platform {

namespace {

using XWindow = ::Window;

constexpr std::string_view logCategory = "desktop";

enum AtomIndex {
    netClientListStacking,
    netSupportingWmCheck,
    netWmWindowType,
    netWmState,
    netWmPid,
    netWmWindowOpacity,
    netFrameExtents,
    gtkFrameExtents,
    wmState,
    typeDesktop,
    typeDock,
    typeToolbar,
    typeMenu,
    typeUtility,
    typeSplash,
    typeDialog,
    typeDropdownMenu,
    typePopupMenu,
    typeTooltip,
    typeNotification,
    typeCombo,
    typeDnd,
    typeNormal,
    stateHidden,
    stateAbove,
    atomCount
};

const char* atomNames[atomCount] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_STATE",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS",
    "WM_STATE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
};

// Windows come and go between two requests, so errors about them are expected. Xlib's default handler would end
// the program, and the handler is process-wide, so errors are caught only while the probe talks to the server and
// the handler the toolkit installed is put back afterwards.
struct TrapState {
    Display* display = nullptr;
    int code = 0;
    XErrorHandler previous = nullptr;
};

TrapState trapState;

int trapHandler(Display* display, XErrorEvent* event) {
    if (display == trapState.display) {
        if (trapState.code == 0) trapState.code = event->error_code;
        return 0;
    }
    return trapState.previous ? trapState.previous(display, event) : 0;
}

// A trap inside another one shares it: the outer one installed the handler and puts the old one back.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display), outer_(trapState.display == nullptr) {
        if (!outer_) return;
        trapState.display = display;
        trapState.code = 0;
        trapState.previous = XSetErrorHandler(trapHandler);
    }
    ~ErrorTrap() {
        if (!outer_) return;
        // Errors of requests without replies arrive late; take them in while the trap still holds.
        XSync(display_, False);
        XSetErrorHandler(trapState.previous);
        trapState = TrapState{};
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed() const { return trapState.code != 0; }
    void reset() { trapState.code = 0; }

private:
    Display* display_;
    bool outer_;
};

struct XFreeDeleter {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};

// The 32-bit items of a property of the given type: none when it is absent, of another type, or unreadable. Xlib
// hands 32-bit items over as longs.
std::optional<std::vector<unsigned long>> property32(Display* display, XWindow window, Atom property, Atom type) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    int status = XGetWindowProperty(display, window, property, 0, 65536, False, type, &actualType, &actualFormat,
                                    &count, &remaining, &raw);
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || actualType != type || actualFormat != 32 || !data) return std::nullopt;
    const auto* items = reinterpret_cast<const unsigned long*>(data.get());
    return std::vector<unsigned long>(items, items + count);
}

std::optional<unsigned long> cardinal(Display* display, XWindow window, Atom property) {
    auto items = property32(display, window, property, XA_CARDINAL);
    if (!items || items->empty()) return std::nullopt;
    return items->front();
}

struct Edges {
    double left = 0, right = 0, top = 0, bottom = 0;
};

std::optional<Edges> edges(Display* display, XWindow window, Atom property) {
    auto items = property32(display, window, property, XA_CARDINAL);
    if (!items || items->size() < 4) return std::nullopt;
    // Extents are small; anything else is a broken property and is ignored rather than trusted.
    for (unsigned long v : *items) {
        if (v > 4096) return std::nullopt;
    }
    return Edges{double((*items)[0]), double((*items)[1]), double((*items)[2]), double((*items)[3])};
}

std::vector<XWindow> children(Display* display, XWindow window, XWindow* parent = nullptr) {
    XWindow root = None;
    XWindow up = None;
    XWindow* list = nullptr;
    unsigned int count = 0;
    std::vector<XWindow> result;
    if (XQueryTree(display, window, &root, &up, &list, &count)) {
        std::unique_ptr<XWindow, XFreeDeleter> owned(list);
        if (list) result.assign(list, list + count);
        if (parent) *parent = up;
    } else if (parent) {
        *parent = None;
    }
    return result;
}

} // namespace

struct DesktopProbeX11::Connection {
    Display* display = nullptr;
    XWindow root = None;
    Atom atoms[atomCount] = {};
    bool shapesInput = false;
    bool hasMonitors = false;
    // The first event number of XRandR, and whether it tells of output and CRTC changes (1.2 and later).
    int randrEvents = -1;
    bool randrOutputs = false;
    XScreenSaverInfo* idleInfo = nullptr;

    // What was read last, kept until the server tells of a change that could alter it.
    bool watching = false;
    bool windowsCurrent = false;
    std::vector<Window> windowList;
    bool screensCurrent = false;
    std::vector<Screen> screenList;
    std::int64_t listReadings = 0;
    // The window the running window manager named as its own at the last reading.
    XWindow managerWindow = None;
    // Windows whose own changes (map state, size, the properties read) are selected on this connection.
    std::set<XWindow> watched;

    ~Connection() {
        if (idleInfo) XFree(idleInfo);
        if (display) XCloseDisplay(display);
    }

    // From the first question on, the server tells this connection of everything that could change an answer:
    // windows made, mapped, unmapped, moved, resized, restacked, reparented or destroyed below the root, the root's
    // own size and properties (the stacking list), and XRandR's screen changes. Nothing watches the connection's
    // socket, so a notice wakes nobody; notices wait there and are taken in at the next question. A probe used only
    // for the idle time never selects anything.
    void watch() {
        if (watching) return;
        watching = true;
        XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask | PropertyChangeMask);
        if (randrEvents >= 0) {
            int mask = RRScreenChangeNotifyMask;
            if (randrOutputs) mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
            XRRSelectInput(display, root, mask);
        }
        XFlush(display);
    }

    // Selects the changes of windows read for the list: a client inside a window manager's frame is not a child of
    // the root, so the root does not tell of its own properties or of its moves inside the frame. Sent before the
    // windows are read, so that a change after the reading is always told. Checked requests whose errors are thrown
    // away: a window may be gone by the time the request arrives.
    void watchWindows(const std::vector<XWindow>& windows) {
        xcb_connection_t* c = XGetXCBConnection(display);
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        for (XWindow w : windows) {
            if (w == root || !watched.insert(w).second) continue;
            xcb_void_cookie_t cookie =
                xcb_change_window_attributes_checked(c, static_cast<xcb_window_t>(w), XCB_CW_EVENT_MASK, &mask);
            xcb_discard_reply(c, cookie.sequence);
        }
    }

    // Whether a changed property is one the readings depend on.
    bool readsProperty(XWindow window, Atom property) const {
        if (window == root) return property == atom(netClientListStacking) || property == atom(netSupportingWmCheck);
        for (AtomIndex read : {netWmWindowType, netWmState, netWmPid, netWmWindowOpacity, netFrameExtents,
                               gtkFrameExtents, wmState}) {
            if (property == atom(read)) return true;
        }
        return false;
    }

    void notice(XEvent& event) {
        if (randrEvents >= 0 && (event.type == randrEvents + RRScreenChangeNotify ||
                                 (randrOutputs && event.type == randrEvents + RRNotify))) {
            XRRUpdateConfiguration(&event);
            screensCurrent = false;
            return;
        }
        switch (event.type) {
        case PropertyNotify:
            if (readsProperty(event.xproperty.window, event.xproperty.atom)) windowsCurrent = false;
            break;
        case ConfigureNotify:
            // The root's own size is the whole screen's without XRandR.
            if (event.xconfigure.window == root) screensCurrent = false;
            windowsCurrent = false;
            break;
        case DestroyNotify:
            watched.erase(event.xdestroywindow.window);
            windowsCurrent = false;
            break;
        case CreateNotify:
        case MapNotify:
        case UnmapNotify:
        case ReparentNotify:
        case CirculateNotify:
        case GravityNotify:
            windowsCurrent = false;
            break;
        default:
            break;
        }
    }

    // Takes in every notice that arrived, without waiting for any; answers the Xlib queue, which replies also fill.
    void takeNotices() {
        if (!watching) return;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            notice(event);
        }
    }

    Atom atom(AtomIndex index) const { return atoms[index]; }

    bool hasWmState(XWindow window) const {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* raw = nullptr;
        int status = XGetWindowProperty(display, window, atom(wmState), 0, 0, False, AnyPropertyType, &actualType,
                                        &actualFormat, &count, &remaining, &raw);
        if (raw) XFree(raw);
        return status == Success && actualType != None;
    }

    // The application's own window inside a top-level window: the top-level itself when nothing reparented it,
    // else the first window below it that the window manager marked as a client (WM_STATE). Unmanaged windows and
    // the window manager's own are their own clients.
    XWindow clientOf(XWindow topLevel) const {
        if (hasWmState(topLevel)) return topLevel;
        std::deque<std::pair<XWindow, int>> queue{{topLevel, 0}};
        int visited = 0;
        while (!queue.empty() && visited < 64) {
            auto [window, depth] = queue.front();
            queue.pop_front();
            ++visited;
            if (window != topLevel && hasWmState(window)) return window;
            if (depth >= 3) continue;
            for (XWindow child : children(display, window)) queue.emplace_back(child, depth + 1);
        }
        return topLevel;
    }

    // The child of the root that holds the window (its frame, when a window manager reparented it).
    std::optional<XWindow> topLevelOf(XWindow window) const {
        for (int step = 0; step < 16; ++step) {
            XWindow parent = None;
            children(display, window, &parent);
            if (parent == None) return std::nullopt;
            if (parent == root) return window;
            window = parent;
        }
        return std::nullopt;
    }

    bool inputPassesThrough(XWindow window) const {
        if (!shapesInput) return false;
        int count = 0;
        int ordering = 0;
        XRectangle* rects = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
        if (rects) XFree(rects);
        return count == 0;
    }

    static int layerFor(const std::vector<unsigned long>& types, const std::vector<unsigned long>& states,
                        bool overrideRedirect, const Connection& x) {
        auto has = [](const std::vector<unsigned long>& list, Atom a) {
            return std::find(list.begin(), list.end(), a) != list.end();
        };
        bool above = has(states, x.atom(stateAbove));
        // The list is in order of preference; the first kind known here decides.
        for (unsigned long type : types) {
            if (type == x.atom(typeDesktop)) return Layer::desktop;
            if (type == x.atom(typeDock)) return Layer::dock;
            if (type == x.atom(typeToolbar) || type == x.atom(typeUtility)) return Layer::floating;
            if (type == x.atom(typeMenu) || type == x.atom(typeDropdownMenu) || type == x.atom(typePopupMenu) ||
                type == x.atom(typeTooltip) || type == x.atom(typeCombo)) {
                return Layer::popUpMenu;
            }
            if (type == x.atom(typeNotification)) return Layer::status;
            if (type == x.atom(typeDnd)) return Layer::dragging;
            if (type == x.atom(typeNormal) || type == x.atom(typeDialog) || type == x.atom(typeSplash)) {
                return above ? Layer::floating : Layer::normal;
            }
        }
        if (overrideRedirect) return Layer::popUpMenu;
        return above ? Layer::floating : Layer::normal;
    }

    struct Reading {
        Window record;
        bool viewable = false;
        bool hidden = false;
    };

    // Everything the probe knows of one window; none when the window is gone.
    std::optional<Reading> read(XWindow window) const {
        ErrorTrap trap(display);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || trap.failed()) return std::nullopt;

        Reading reading;
        reading.record.id = window;
        reading.viewable = attributes.map_state == IsViewable && attributes.c_class == InputOutput;

        auto types = property32(display, window, atom(netWmWindowType), XA_ATOM).value_or(std::vector<unsigned long>{});
        auto states = property32(display, window, atom(netWmState), XA_ATOM).value_or(std::vector<unsigned long>{});
        reading.hidden = std::find(states.begin(), states.end(), atom(stateHidden)) != states.end();
        reading.record.layer = layerFor(types, states, attributes.override_redirect, *this);

        if (auto pid = cardinal(display, window, atom(netWmPid)); pid && *pid > 0 && *pid <= 0x7fffffffUL) {
            reading.record.ownerPid = static_cast<std::int64_t>(*pid);
        }
        if (auto opacity = cardinal(display, window, atom(netWmWindowOpacity))) {
            reading.record.alpha = double(*opacity & 0xffffffffUL) / double(0xffffffffUL);
        }

        int rootX = 0;
        int rootY = 0;
        XWindow child = None;
        if (XTranslateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child) && !trap.failed()) {
            double border = attributes.border_width;
            Rect bounds{rootX - border, rootY - border, attributes.width + 2 * border, attributes.height + 2 * border};
            if (auto frame = edges(display, window, atom(netFrameExtents))) {
                bounds = {bounds.x - frame->left, bounds.y - frame->top, bounds.width + frame->left + frame->right,
                          bounds.height + frame->top + frame->bottom};
            }
            if (auto shadow = edges(display, window, atom(gtkFrameExtents))) {
                bounds = {bounds.x + shadow->left, bounds.y + shadow->top,
                          std::max(0.0, bounds.width - shadow->left - shadow->right),
                          std::max(0.0, bounds.height - shadow->top - shadow->bottom)};
            }
            reading.record.bounds = bounds;
        }
        if (trap.failed()) return std::nullopt;
        return reading;
    }

    // The window ids of a property asked for as a list of windows; none when it is absent, of another kind or its
    // window is gone.
    std::optional<std::vector<unsigned long>> windowIds(xcb_get_property_cookie_t cookie) const {
        xcb_connection_t* c = XGetXCBConnection(display);
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, &error),
                                                                              &std::free);
        std::free(error);
        if (!reply || reply->type != XA_WINDOW || reply->format != 32) return std::nullopt;
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::vector<unsigned long>(values, values + std::max(count, 0));
    }

    xcb_get_property_cookie_t askWindows(XWindow window, AtomIndex property) const {
        return xcb_get_property(XGetXCBConnection(display), 0, static_cast<xcb_window_t>(window),
                                static_cast<xcb_atom_t>(atom(property)), XA_WINDOW, 0, 65536);
    }

    // The window manager's stacking list, bottom to top, in one round trip (two when the manager is new) without
    // the error trap's extra one; none when no window manager keeps it. A window manager that ended or crashed
    // leaves its properties on the root, the list with them, frozen; so the list counts only while the window the
    // manager names as its own (_NET_SUPPORTING_WM_CHECK) is still there and names itself.
    std::optional<std::vector<unsigned long>> stackingList() {
        xcb_get_property_cookie_t stacking = askWindows(root, netClientListStacking);
        xcb_get_property_cookie_t check = askWindows(root, netSupportingWmCheck);
        // The manager of the last reading is asked along, as it is most likely still the one.
        std::optional<xcb_get_property_cookie_t> known;
        if (managerWindow != None) known = askWindows(managerWindow, netSupportingWmCheck);
        std::optional<std::vector<unsigned long>> list = windowIds(stacking);
        std::optional<std::vector<unsigned long>> manager = windowIds(check);
        std::optional<std::vector<unsigned long>> itself;
        if (known) itself = windowIds(*known);
        if (!list || !manager || manager->size() != 1) return std::nullopt;
        if (manager->front() != managerWindow) {
            managerWindow = manager->front();
            itself = windowIds(askWindows(managerWindow, netSupportingWmCheck));
        }
        if (!itself || itself->size() != 1 || itself->front() != managerWindow) return std::nullopt;
        return list;
    }

    // The readings of many windows in one round trip: every request for every window goes out before the first
    // reply is waited for, where Xlib would wait for each in turn (nine waits a window). The requests are the checked
    // kind, so an error (a window gone meanwhile) comes back with its reply and leaves that window out; the unchecked
    // kind would put it in the connection's event queue, for Xlib to deal with.
    std::vector<std::optional<Reading>> readAll(const std::vector<XWindow>& windows) const {
        xcb_connection_t* c = XGetXCBConnection(display);
        struct Asked {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
            xcb_translate_coordinates_cookie_t origin;
            xcb_get_property_cookie_t types, states, pid, opacity, frame, shadow;
        };
        auto property = [&](XWindow w, AtomIndex name, Atom type) {
            return xcb_get_property(c, 0, static_cast<xcb_window_t>(w), static_cast<xcb_atom_t>(atom(name)),
                                              static_cast<xcb_atom_t>(type), 0, 65536);
        };
        std::vector<Asked> asked;
        asked.reserve(windows.size());
        for (XWindow w : windows) {
            const auto id = static_cast<xcb_window_t>(w);
            asked.push_back({xcb_get_window_attributes(c, id), xcb_get_geometry(c, id),
                             xcb_translate_coordinates(c, id, static_cast<xcb_window_t>(root), 0, 0),
                             property(w, netWmWindowType, XA_ATOM), property(w, netWmState, XA_ATOM),
                             property(w, netWmPid, XA_CARDINAL), property(w, netWmWindowOpacity, XA_CARDINAL),
                             property(w, netFrameExtents, XA_CARDINAL), property(w, gtkFrameExtents, XA_CARDINAL)});
        }
        xcb_flush(c);

        // Every reply is taken, also after a failure, so that none is left queued on the connection.
        auto items = [&](xcb_get_property_cookie_t cookie, Atom type) -> std::optional<std::vector<unsigned long>> {
            xcb_generic_error_t* error = nullptr;
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                xcb_get_property_reply(c, cookie, &error), &std::free);
            std::free(error);
            if (!reply || reply->type != static_cast<xcb_atom_t>(type) || reply->format != 32) return std::nullopt;
            const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            return std::vector<unsigned long>(values, values + std::max(count, 0));
        };
        auto edgesOf = [](const std::optional<std::vector<unsigned long>>& v) -> std::optional<Edges> {
            if (!v || v->size() < 4) return std::nullopt;
            for (unsigned long e : *v) {
                if (e > 4096) return std::nullopt;
            }
            return Edges{double((*v)[0]), double((*v)[1]), double((*v)[2]), double((*v)[3])};
        };

        std::vector<std::optional<Reading>> readings;
        readings.reserve(windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const Asked& a = asked[i];
            xcb_generic_error_t* error = nullptr;
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(c, a.attributes, &error), &std::free);
            std::free(std::exchange(error, nullptr));
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(c, a.geometry, &error), &std::free);
            std::free(std::exchange(error, nullptr));
            std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
                xcb_translate_coordinates_reply(c, a.origin, &error), &std::free);
            std::free(std::exchange(error, nullptr));
            auto types = items(a.types, XA_ATOM).value_or(std::vector<unsigned long>{});
            auto states = items(a.states, XA_ATOM).value_or(std::vector<unsigned long>{});
            auto pid = items(a.pid, XA_CARDINAL);
            auto opacity = items(a.opacity, XA_CARDINAL);
            auto frame = edgesOf(items(a.frame, XA_CARDINAL));
            auto shadow = edgesOf(items(a.shadow, XA_CARDINAL));
            if (!attributes || !geometry || !origin) {
                readings.emplace_back();
                continue;
            }

            Reading reading;
            reading.record.id = windows[i];
            reading.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                               attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
            reading.hidden = std::find(states.begin(), states.end(), atom(stateHidden)) != states.end();
            reading.record.layer = layerFor(types, states, attributes->override_redirect != 0, *this);
            if (pid && !pid->empty() && pid->front() > 0 && pid->front() <= 0x7fffffffUL) {
                reading.record.ownerPid = static_cast<std::int64_t>(pid->front());
            }
            if (opacity && !opacity->empty()) {
                reading.record.alpha = double(opacity->front() & 0xffffffffUL) / double(0xffffffffUL);
            }
            const double border = geometry->border_width;
            Rect bounds{origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                        geometry->height + 2 * border};
            if (frame) {
                bounds = {bounds.x - frame->left, bounds.y - frame->top, bounds.width + frame->left + frame->right,
                          bounds.height + frame->top + frame->bottom};
            }
            if (shadow) {
                bounds = {bounds.x + shadow->left, bounds.y + shadow->top,
                          std::max(0.0, bounds.width - shadow->left - shadow->right),
                          std::max(0.0, bounds.height - shadow->top - shadow->bottom)};
            }
            reading.record.bounds = bounds;
            readings.push_back(std::move(reading));
        }
        return readings;
    }

    // The topmost visible top-level window under the given one (or the topmost of all without one) that holds the
    // point and takes input there.
    DesktopProbe::Hit hitAmongTopLevels(int x, int y, std::optional<XWindow> belowTopLevel) const {
        ErrorTrap trap(display);
        std::vector<XWindow> stack = children(display, root);
        if (trap.failed()) return Hit::failed();
        auto start = stack.rbegin();
        if (belowTopLevel) {
            start = std::find(stack.rbegin(), stack.rend(), *belowTopLevel);
            if (start == stack.rend()) return Hit::failed();
            ++start;
        }
        for (auto it = start; it != stack.rend(); ++it) {
            trap.reset();
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, *it, &a) || trap.failed()) continue;
            if (a.map_state != IsViewable || a.c_class != InputOutput) continue;
            int size = 2 * a.border_width;
            if (x < a.x || y < a.y || x >= a.x + a.width + size || y >= a.y + a.height + size) continue;
            if (inputPassesThrough(*it)) continue;
            return Hit::window(clientOf(*it));
        }
        return Hit::nothing();
    }
};

Result<std::unique_ptr<DesktopProbeX11>> DesktopProbeX11::open(const std::string& displayName) {
    auto x = std::make_unique<Connection>();
    x->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!x->display) {
        std::string shown = displayName.empty() ? "the default display" : "\"" + displayName + "\"";
        return Error("cannot open the X display " + shown + " to read the window list");
    }
    x->root = DefaultRootWindow(x->display);
    XInternAtoms(x->display, const_cast<char**>(atomNames), atomCount, False, x->atoms);

    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (XShapeQueryExtension(x->display, &event, &error) && XShapeQueryVersion(x->display, &major, &minor)) {
        x->shapesInput = major > 1 || (major == 1 && minor >= 1);
    }
    if (XRRQueryExtension(x->display, &event, &error) && XRRQueryVersion(x->display, &major, &minor)) {
        x->hasMonitors = major > 1 || (major == 1 && minor >= 5);
        x->randrEvents = event;
        x->randrOutputs = major > 1 || (major == 1 && minor >= 2);
    }
    if (!x->hasMonitors) logInfo(logCategory, "XRandR 1.5 is missing: the whole X screen counts as one display");
    if (XScreenSaverQueryExtension(x->display, &event, &error)) {
        x->idleInfo = XScreenSaverAllocInfo();
    } else {
        logInfo(logCategory, "the XScreenSaver extension is missing: idle time is unknown");
    }
    return std::unique_ptr<DesktopProbeX11>(new DesktopProbeX11(std::move(x)));
}

DesktopProbeX11::DesktopProbeX11(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {}

DesktopProbeX11::~DesktopProbeX11() = default;

void DesktopProbeX11::takeNotices() { x_->takeNotices(); }

std::int64_t DesktopProbeX11::listReadings() const { return x_->listReadings; }

std::optional<std::vector<DesktopProbe::Window>> DesktopProbeX11::windows() {
    x_->watch();
    x_->takeNotices();
    // Nothing on screen changed since the last reading: the answer costs no request at all.
    if (x_->windowsCurrent) return x_->windowList;
    // A notice that arrives while the windows are read is taken in at the next question, which reads again.
    x_->windowsCurrent = true;
    ++x_->listReadings;

    std::vector<XWindow> bottomToTop;
    if (std::optional<std::vector<unsigned long>> stacking = x_->stackingList()) {
        bottomToTop.assign(stacking->begin(), stacking->end());
    } else {
        // No window manager keeps a list: the root's own children are the windows, in stacking order.
        ErrorTrap trap(x_->display);
        std::vector<XWindow> topLevels = children(x_->display, x_->root);
        if (trap.failed()) {
            x_->windowsCurrent = false;
            return std::nullopt;
        }
        for (XWindow topLevel : topLevels) bottomToTop.push_back(x_->clientOf(topLevel));
    }

    std::vector<XWindow> frontToBackIds;
    std::set<XWindow> seen;
    for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it) {
        if (seen.insert(*it).second) frontToBackIds.push_back(*it);
    }
    x_->watchWindows(frontToBackIds);
    std::vector<std::optional<Connection::Reading>> readings = x_->readAll(frontToBackIds);
    std::vector<Window> frontToBack;
    for (std::optional<Connection::Reading>& reading : readings) {
        if (!reading || !reading->viewable || reading->hidden) continue;
        if (reading->record.layer && *reading->record.layer < 0) continue;
        frontToBack.push_back(std::move(reading->record));
    }
    x_->windowList = frontToBack;
    return frontToBack;
}

std::optional<DesktopProbe::Window> DesktopProbeX11::window(WindowId id) {
    x_->takeNotices();
    if (id == 0 || id > 0xffffffffULL) return std::nullopt;
    std::optional<Connection::Reading> reading = x_->read(static_cast<XWindow>(id));
    if (!reading) return std::nullopt;
    return reading->record;
}

DesktopProbe::Hit DesktopProbeX11::windowAt(Point point, std::optional<WindowId> below) {
    x_->takeNotices();
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::abs(point.x) > 1e6 || std::abs(point.y) > 1e6) {
        return Hit::nothing();
    }
    int x = static_cast<int>(std::floor(point.x));
    int y = static_cast<int>(std::floor(point.y));
    if (below) {
        if (*below == 0 || *below > 0xffffffffULL) return Hit::failed();
        std::optional<XWindow> topLevel;
        {
            ErrorTrap trap(x_->display);
            topLevel = x_->topLevelOf(static_cast<XWindow>(*below));
            if (trap.failed()) return Hit::failed();
        }
        if (!topLevel) return Hit::failed();
        return x_->hitAmongTopLevels(x, y, topLevel);
    }

    // The server answers the common question in one round trip, looking through windows that take no input (the
    // meadow's own, drag images, compositor overlays) the way the pointer does.
    XWindow child = None;
    {
        ErrorTrap trap(x_->display);
        int dx = 0;
        int dy = 0;
        if (!XTranslateCoordinates(x_->display, x_->root, x_->root, x, y, &dx, &dy, &child) || trap.failed()) {
            return Hit::failed();
        }
        if (child == None) return Hit::nothing();
        XWindowAttributes a;
        if (!XGetWindowAttributes(x_->display, child, &a) || trap.failed()) return Hit::failed();
        if (a.c_class == InputOutput) return Hit::window(x_->clientOf(child));
    }
    // An input-only window (a window manager's edge or grab window) shows nothing: look below it.
    return x_->hitAmongTopLevels(x, y, child);
}

std::vector<DesktopProbe::Screen> DesktopProbeX11::screens() {
    x_->watch();
    x_->takeNotices();
    if (x_->screensCurrent) return x_->screenList;
    x_->screensCurrent = true;

    std::vector<Screen> screens;
    if (x_->hasMonitors) {
        ErrorTrap trap(x_->display);
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(x_->display, x_->root, True, &count);
        for (int i = 0; monitors && i < count; ++i) {
            const XRRMonitorInfo& m = monitors[i];
            if (m.width <= 0 || m.height <= 0) continue;
            std::string name;
            if (char* atomName = m.name != None ? XGetAtomName(x_->display, m.name) : nullptr) {
                name = atomName;
                XFree(atomName);
            }
            if (name.empty()) name = "monitor-" + std::to_string(i);
            screens.push_back({displayNumberFor(name), Rect{double(m.x), double(m.y), double(m.width), double(m.height)},
                               m.primary != 0, name});
        }
        if (monitors) XRRFreeMonitors(monitors);
        if (trap.failed()) {
            // Asked again next time; meanwhile the whole screen stands in.
            screens.clear();
            x_->screensCurrent = false;
        }
    }
    if (screens.empty()) {
        ::Screen* screen = DefaultScreenOfDisplay(x_->display);
        screens.push_back({displayNumberFor("default"),
                           Rect{0, 0, double(WidthOfScreen(screen)), double(HeightOfScreen(screen))}, true, "default"});
    }

    // Two names that hash alike must still give two numbers; the later one moves on.
    std::set<std::uint32_t> taken;
    for (Screen& s : screens) {
        while (!taken.insert(s.displayNumber).second) {
            s.displayNumber = s.displayNumber == 0xffffffffu ? 1 : s.displayNumber + 1;
        }
    }
    // A server where no output is marked primary still has a main screen: the first one it lists.
    if (std::none_of(screens.begin(), screens.end(), [](const Screen& s) { return s.primary; })) {
        screens.front().primary = true;
    }
    std::stable_partition(screens.begin(), screens.end(), [](const Screen& s) { return s.primary; });
    x_->screenList = screens;
    return screens;
}

std::optional<double> DesktopProbeX11::idleSeconds() {
    x_->takeNotices();
    if (!x_->idleInfo) return std::nullopt;
    ErrorTrap trap(x_->display);
    if (!XScreenSaverQueryInfo(x_->display, x_->root, x_->idleInfo) || trap.failed()) return std::nullopt;
    return double(x_->idleInfo->idle) / 1000.0;
}

std::int64_t DesktopProbeX11::processId() const { return static_cast<std::int64_t>(::getpid()); }

} // namespace fernlow::platform
