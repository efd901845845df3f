#include "Platform/X11/DragInputX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <utility>

namespace fernlow::platform {

namespace {

// The owner of the drag selection may be gone between two requests. Xlib's default error handler would end the
// program and the handler is process-wide, so errors are caught only around our own requests.
Display* trappedDisplay = nullptr;
int trappedCode = 0;
XErrorHandler previousHandler = nullptr;

int trap(Display* display, XErrorEvent* event) {
    if (display == trappedDisplay) {
        if (trappedCode == 0) trappedCode = event->error_code;
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        trappedDisplay = display;
        trappedCode = 0;
        previousHandler = XSetErrorHandler(trap);
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previousHandler);
        trappedDisplay = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool failed() const { return trappedCode != 0; }

private:
    Display* display_;
};

// Every type list of a sane drag fits in this many atoms.
constexpr long maxTypes = 256;

} // namespace

struct DragInputX11::Connection {
    Display* display = nullptr;
    Window root = None;
    Atom selection = None;
    Atom typeList = None;
    int fixesEvent = 0;

    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

Result<std::unique_ptr<DragInputX11>> DragInputX11::open(RunLoop& loop, const std::string& displayName) {
    auto x = std::make_unique<Connection>();
    x->display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!x->display) return Error("cannot open the X display to watch file drags");
    int fixesError = 0;
    if (!XFixesQueryExtension(x->display, &x->fixesEvent, &fixesError)) {
        return Error("the X server lacks the XFixes extension, so file drags cannot be watched");
    }
    int major = 0;
    int minor = 0;
    XFixesQueryVersion(x->display, &major, &minor);
    x->root = DefaultRootWindow(x->display);
    x->selection = XInternAtom(x->display, "XdndSelection", False);
    x->typeList = XInternAtom(x->display, "XdndTypeList", False);
    XFixesSelectSelectionInput(x->display, x->root, x->selection, XFixesSetSelectionOwnerNotifyMask);
    XFlush(x->display);
    return std::unique_ptr<DragInputX11>(new DragInputX11(loop, std::move(x)));
}

DragInputX11::DragInputX11(RunLoop& loop, std::unique_ptr<Connection> connection)
    : loop_(loop), x_(std::move(connection)) {}

DragInputX11::~DragInputX11() { stop(); }

bool DragInputX11::start(std::function<void(Button)> onButton) {
    stop();
    onButton_ = std::move(onButton);
    // The button's state at the start is taken as it is, so that a press already held is not reported.
    Window rootReturn = None;
    Window child = None;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(x_->display, x_->root, &rootReturn, &child, &lastX_, &lastY_, &winX, &winY, &mask)) {
        onButton_ = nullptr;
        return false;
    }
    held_ = (mask & Button1Mask) != 0;
    timer_ = loop_.every(pollInterval, [this] { poll(); });
    return true;
}

void DragInputX11::stop() {
    if (timer_ != RunLoop::noTimer) loop_.cancel(std::exchange(timer_, RunLoop::noTimer));
    onButton_ = nullptr;
    held_ = false;
}

void DragInputX11::takeEvents() {
    while (XPending(x_->display) > 0) {
        XEvent event;
        XNextEvent(x_->display, &event);
        if (event.type == x_->fixesEvent + XFixesSelectionNotify) ++changes_;
    }
}

std::int64_t DragInputX11::changeCount() {
    takeEvents();
    return changes_;
}

void DragInputX11::poll() {
    takeEvents();
    Window rootReturn = None;
    Window child = None;
    int x = 0;
    int y = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    // The pointer on another screen of a multi-screen display reads as not pressed.
    const bool onRoot = XQueryPointer(x_->display, x_->root, &rootReturn, &child, &x, &y, &winX, &winY, &mask);
    const bool held = onRoot && (mask & Button1Mask) != 0;
    const bool moved = x != lastX_ || y != lastY_;
    lastX_ = x;
    lastY_ = y;
    const bool was = std::exchange(held_, held);
    // The handler may stop this input; what it reports is its own business.
    std::function<void(Button)> report = onButton_;
    if (!report) return;
    if (held && !was) {
        report(Button::down);
    } else if (held && moved) {
        report(Button::dragged);
    } else if (!held && was) {
        report(Button::up);
    }
}

std::vector<std::string> DragInputX11::types() {
    std::vector<std::string> names;
    ErrorTrap trap(x_->display);
    const Window owner = XGetSelectionOwner(x_->display, x_->selection);
    if (owner == None) return names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(x_->display, owner, x_->typeList, 0, maxTypes, False, XA_ATOM, &type, &format,
                                          &count, &after, &data);
    if (status != Success || trap.failed() || !data || type != XA_ATOM || format != 32) {
        if (data) XFree(data);
        return names;
    }
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(x_->display, atoms[i]);
        if (name) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    XFree(data);
    return names;
}

} // namespace fernlow::platform
