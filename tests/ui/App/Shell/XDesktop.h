#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fernlow::app::testing {

// What another program on the test's X server sees of the windows of a process: the test's own connection, asking
// the server only, never the program.
class XDesktop {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    struct WindowInfo {
        Window id = 0;
        std::string title;
        std::string instance; // WM_CLASS, first part
        std::vector<std::string> types; // _NET_WM_WINDOW_TYPE atoms
        bool viewable = false;
        Rect bounds; // on the root window
    };

    explicit XDesktop(const std::string& display);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    Display* display() const { return x_; }
    Window root() const { return DefaultRootWindow(x_); }

    // Every window of the process (by _NET_WM_PID), anywhere in the tree.
    std::vector<WindowInfo> windowsOf(pid_t pid);
    // Whether some ancestor of the window carries that WM_CLASS instance or class.
    bool isInside(Window window, const std::string& wmClass);
    // Whether a program holds the system tray of screen 0.
    bool hasTray();

    // Splits the screen into monitors of the given rectangles (the first takes over the output), as two displays
    // side by side would; restore() puts back the one monitor of the output.
    bool setMonitors(const std::vector<Rect>& monitors);
    void restoreMonitors();

private:
    std::optional<std::string> text(Window window, Atom property);
    void walk(Window window, pid_t pid, std::vector<WindowInfo>& found);
    Atom atom(const char* name) const { return XInternAtom(x_, name, False); }

    Display* x_ = nullptr;
    XErrorHandler previousHandler_ = nullptr;
    std::vector<Atom> monitorNames_;
};

} // namespace fernlow::app::testing
