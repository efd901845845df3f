// The X11 desktop probe on real X servers: under the session's window manager it sees a window that covers the
// screen and sees it go, it reads the list again only after the server told of a change, and on a server of the
// test's own, without a manager, it trusts a stacking list only while the manager that keeps it is there, leaves
// out the windows of the list that are gone, and sees the screens change.

#include "ui/DesktopSession.h"

#include "Platform/SystemClock.h"
#include "Platform/X11/DesktopProbeX11.h"
#include "Wallpaper/Pacing/DesktopCoverage.h"
#include "Wallpaper/Pacing/PaceRule.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include "ui/UndecoratedWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fernlow::platform {
namespace {

using namespace std::chrono_literals;
using wallpaper::testing::DesktopSession;
using ProbeWindow = DesktopProbe::Window;

// Another program's connection, which makes the windows the probe is asked about.
class Client {
public:
    explicit Client(const std::string& display) : x_(XOpenDisplay(display.c_str())) {}
    ~Client() {
        if (x_) XCloseDisplay(x_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return x_ != nullptr; }
    Display* display() const { return x_; }
    Window root() const { return DefaultRootWindow(x_); }
    Atom atom(const char* name) const { return XInternAtom(x_, name, False); }

    // A plain application window without decorations, so that it covers exactly what it asks for.
    Window open(int x, int y, int width, int height) {
        return wallpaper::testing::openUndecoratedWindow(x_, x, y, width, height);
    }

    void setWindows(Window on, const char* property, const std::vector<Window>& windows) {
        std::vector<unsigned long> items(windows.begin(), windows.end());
        XChangeProperty(x_, on, atom(property), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
        XSync(x_, False);
    }

    std::vector<unsigned long> windows(Window on, const char* property) const {
        XSync(x_, False);
        return wallpaper::testing::windowProperty(x_, on, property, XA_WINDOW);
    }

    // Whether the window manager took the window on: it is in the manager's stacking list.
    bool isManaged(Window window) const {
        auto list = windows(root(), "_NET_CLIENT_LIST_STACKING");
        return std::find(list.begin(), list.end(), window) != list.end();
    }

private:
    Display* x_;
};

std::optional<ProbeWindow> find(const std::optional<std::vector<ProbeWindow>>& list, Window window) {
    if (!list) return std::nullopt;
    auto found = std::find_if(list->begin(), list->end(), [&](const ProbeWindow& w) { return w.id == window; });
    if (found == list->end()) return std::nullopt;
    return *found;
}

// An X server of the test's own, without a window manager; the display it took once it runs.
class OwnServer {
public:
    OwnServer() {
        int ready[2];
        if (::pipe(ready) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int null = ::open("/dev/null", O_RDWR);
        posix_spawn_file_actions_adddup2(&actions, null, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, null, STDERR_FILENO);
        std::string fd = std::to_string(ready[1]);
        std::vector<std::string> arguments{"Xvfb", "-displayfd", fd, "-screen", "0", "640x400x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(null);
        ::close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        while (pid_ && number.find('\n') == std::string::npos && ::poll(&wait, 1, 20000) > 0) {
            char text[16];
            ssize_t got = ::read(ready[0], text, sizeof text);
            if (got <= 0) break;
            number.append(text, static_cast<std::size_t>(got));
        }
        ::close(ready[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (!number.empty()) display_ = ":" + number;
    }
    ~OwnServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

std::unique_ptr<DesktopProbeX11> openProbe(const std::string& display) {
    auto probe = DesktopProbeX11::open(display);
    if (!probe) ADD_FAILURE() << probe.error().message;
    return probe ? std::move(probe).value() : nullptr;
}

// ---- Under the session's window manager ----

TEST(DesktopProbeX11Test, SeesAWindowCoverTheScreenAndGo) {
    Client client(DesktopSession::display());
    ASSERT_TRUE(client.connected());
    auto probe = openProbe(DesktopSession::display());
    ASSERT_TRUE(probe);
    wallpaper::DesktopCoverage coverage(*probe, systemClock());
    std::vector<DesktopProbe::Screen> screens = probe->screens();
    ASSERT_FALSE(screens.empty());
    const std::uint32_t display = screens.front().displayNumber;
    const DesktopProbe::Rect area = screens.front().bounds;
    // Asked once before the window comes, so that what follows is told by the server's notices.
    EXPECT_LT(coverage.coveredFractions({display}).at(display), 0.86f);

    Window cover = client.open(0, 0, static_cast<int>(area.width), static_cast<int>(area.height));
    // The manager lists the window as soon as it takes it on, and shows its frame a moment later.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return client.isManaged(cover); }, 10s));
    std::optional<ProbeWindow> seen;
    ASSERT_TRUE(DesktopSession::runUntil([&] { return (seen = find(probe->windows(), cover)).has_value(); }, 10s));
    EXPECT_EQ(seen->layer, DesktopProbe::Layer::normal);
    EXPECT_EQ(seen->bounds, area);
    EXPECT_EQ(probe->windows()->front().id, cover) << "the newest window is the frontmost";
    EXPECT_GE(coverage.coveredFractions({display}).at(display), wallpaper::PaceRule::stopCoverage);

    // Gone at once for the probe, whether or not the manager has struck it from its list yet: a window of the list
    // that no longer exists is left out.
    XDestroyWindow(client.display(), cover);
    XSync(client.display(), False);
    EXPECT_FALSE(find(probe->windows(), cover));
    EXPECT_LT(coverage.coveredFractions({display}).at(display), 0.86f);
}

TEST(DesktopProbeX11Test, ReadsTheListAgainOnlyAfterAChange) {
    Client client(DesktopSession::display());
    ASSERT_TRUE(client.connected());
    auto probe = openProbe(DesktopSession::display());
    ASSERT_TRUE(probe);
    Window window = client.open(40, 30, 300, 200);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return client.isManaged(window); }, 10s));
    // The manager may still be settling the window in; once it is quiet, asking again costs nothing.
    std::optional<std::vector<ProbeWindow>> first = probe->windows();
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            std::int64_t before = probe->listReadings();
            first = probe->windows();
            return probe->listReadings() == before && find(first, window);
        },
        10s));
    ASSERT_TRUE(find(first, window));
    EXPECT_EQ(find(first, window)->bounds, (DesktopProbe::Rect{40, 30, 300, 200}));
    std::int64_t quiet = probe->listReadings();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(probe->windows(), first);
    EXPECT_EQ(probe->listReadings(), quiet);

    // A move, and a property of the client inside the manager's frame, are each told and read.
    XMoveWindow(client.display(), window, 90, 60);
    XSync(client.display(), False);
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            auto moved = find(probe->windows(), window);
            return moved && moved->bounds && moved->bounds->x == 90 && moved->bounds->y == 60;
        },
        10s));
    EXPECT_GT(probe->listReadings(), quiet);

    unsigned long half = 0x7fffffffUL;
    XChangeProperty(client.display(), window, client.atom("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&half), 1);
    XSync(client.display(), False);
    auto seen = find(probe->windows(), window);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(seen->alpha);
    EXPECT_NEAR(*seen->alpha, 0.5, 0.01);

    XUnmapWindow(client.display(), window);
    XSync(client.display(), False);
    EXPECT_FALSE(find(probe->windows(), window));
    XDestroyWindow(client.display(), window);
    XSync(client.display(), False);
}

// ---- On a server without a window manager ----

TEST(DesktopProbeX11Test, AStackingListCountsOnlyWhileItsManagerIsThere) {
    OwnServer server;
    ASSERT_FALSE(server.display().empty()) << "no X server of the test's own";
    Client client(server.display());
    ASSERT_TRUE(client.connected());
    Window a = client.open(0, 0, 300, 200);
    Window b = client.open(320, 0, 300, 200);

    // A manager that runs names its own window, which names itself; its list holds a window that is already gone.
    Window manager = XCreateSimpleWindow(client.display(), client.root(), -10, -10, 1, 1, 0, 0, 0);
    client.setWindows(manager, "_NET_SUPPORTING_WM_CHECK", {manager});
    client.setWindows(client.root(), "_NET_SUPPORTING_WM_CHECK", {manager});
    Window gone = XCreateSimpleWindow(client.display(), client.root(), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(client.display(), gone);
    client.setWindows(client.root(), "_NET_CLIENT_LIST_STACKING", {gone, a});

    auto probe = openProbe(server.display());
    ASSERT_TRUE(probe);
    std::optional<std::vector<ProbeWindow>> listed = probe->windows();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u) << "the manager's list is the list; the gone window is left out";
    EXPECT_EQ(listed->front().id, a);

    // The manager ends and leaves its properties behind: the windows on the root are the list now.
    XDestroyWindow(client.display(), manager);
    XSync(client.display(), False);
    listed = probe->windows();
    EXPECT_TRUE(find(listed, a));
    EXPECT_TRUE(find(listed, b));
    ASSERT_TRUE(listed && !listed->empty());
    EXPECT_EQ(listed->front().id, b) << "the root's children are stacked bottom to top";

    // A window that comes afterwards is told by the server too.
    Window c = client.open(100, 100, 200, 150);
    std::optional<ProbeWindow> seen = find(probe->windows(), c);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->bounds, (DesktopProbe::Rect{100, 100, 200, 150}));
}

TEST(DesktopProbeX11Test, SeesTheScreensChange) {
    OwnServer server;
    ASSERT_FALSE(server.display().empty()) << "no X server of the test's own";
    Client client(server.display());
    ASSERT_TRUE(client.connected());
    auto probe = openProbe(server.display());
    ASSERT_TRUE(probe);
    auto named = [&](const std::string& name) {
        std::vector<DesktopProbe::Screen> screens = probe->screens();
        return std::find_if(screens.begin(), screens.end(), [&](const auto& s) { return s.name == name; }) !=
               screens.end();
    };
    ASSERT_FALSE(named("FERN-1"));
    EXPECT_EQ(probe->screens(), probe->screens()) << "asked twice without a change, the answer stands";

    // A monitor added on the left half of the screen, as a desktop's display settings would.
    XRRMonitorInfo* monitor = XRRAllocateMonitor(client.display(), 0);
    ASSERT_NE(monitor, nullptr);
    monitor->name = client.atom("FERN-1");
    monitor->x = 0;
    monitor->y = 0;
    monitor->width = 320;
    monitor->height = 400;
    monitor->mwidth = 80;
    monitor->mheight = 100;
    XRRSetMonitor(client.display(), client.root(), monitor);
    XRRFreeMonitors(monitor);
    XSync(client.display(), False);
    EXPECT_TRUE(named("FERN-1"));

    XRRDeleteMonitor(client.display(), client.root(), client.atom("FERN-1"));
    XSync(client.display(), False);
    EXPECT_FALSE(named("FERN-1"));
}

} // namespace
} // namespace fernlow::platform
