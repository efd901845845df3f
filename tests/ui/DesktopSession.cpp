#include "DesktopSession.h"

#include "Platform/Qt/QtRunLoop.h"
#include "Render/Bake/PlateCache.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fernlow::wallpaper::testing {

namespace {

std::string displayName;
std::string sessionFolder;
pid_t serverPid = 0;
pid_t managerPid = 0;
// Widgets too: the note bar over the desktop is one.
std::unique_ptr<QApplication> application;
std::unique_ptr<platform::QtRunLoop> runLoop;

pid_t spawn(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int null = ::open("/dev/null", O_RDWR);
    posix_spawn_file_actions_adddup2(&actions, null, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(null);
    if (failed) throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
    return pid;
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
}

} // namespace

const std::string& DesktopSession::display() { return displayName; }
const std::string& DesktopSession::folder() { return sessionFolder; }

void DesktopSession::startServer() {
    // The server picks a free display number itself and writes it to the pipe once it takes connections, so no
    // number is guessed and nothing waits on a clock.
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("no pipe for the X server");
    serverPid = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "800x500x24", "-nolisten",
                       "tcp", "-noreset"});
    ::close(ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 20000) > 0) {
        char text[16];
        ssize_t got = ::read(ready[0], text, sizeof text);
        if (got <= 0) break;
        number.append(text, static_cast<std::size_t>(got));
    }
    ::close(ready[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) throw std::runtime_error("the X server did not start");
    displayName = ":" + number;
    ::setenv("DISPLAY", displayName.c_str(), 1);
}

void DesktopSession::startWindowManager() {
    Display* x = XOpenDisplay(displayName.c_str());
    if (!x) throw std::runtime_error("cannot reach the test's X server");
    Window root = DefaultRootWindow(x);
    Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    XSelectInput(x, root, PropertyChangeMask);
    XSync(x, False);
    managerPid = spawn({"openbox", "--sm-disable"});
    // Ready once it names itself on the root window.
    auto hasManager = [&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(x, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                        &data) == Success &&
                     count == 1;
        if (data) XFree(data);
        return found;
    };
    pollfd wait{ConnectionNumber(x), POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!hasManager() && std::chrono::steady_clock::now() < deadline) {
        if (::poll(&wait, 1, 1000) > 0) {
            while (XPending(x)) {
                XEvent event;
                XNextEvent(x, &event);
            }
        }
    }
    // The manager names itself before it takes the windows over: a window mapped in between is never managed, and
    // would stay out of the manager's stacking list for good. Ready once a window of ours is taken on; one that
    // came too early is let go and another is tried.
    Atom clients = XInternAtom(x, "_NET_CLIENT_LIST", False);
    auto isManaged = [&](Window window) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(x, root, clients, 0, 1024, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 32) {
            auto* items = reinterpret_cast<unsigned long*>(data);
            found = std::find(items, items + count, window) != items + count;
        }
        if (data) XFree(data);
        return found;
    };
    bool ready = false;
    while (!ready && hasManager() && std::chrono::steady_clock::now() < deadline) {
        Window trial = XCreateSimpleWindow(x, root, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(x, trial);
        XSync(x, False);
        auto tried = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!(ready = isManaged(trial)) && std::chrono::steady_clock::now() < tried) {
            if (::poll(&wait, 1, 50) > 0) {
                while (XPending(x)) {
                    XEvent event;
                    XNextEvent(x, &event);
                }
            }
        }
        XDestroyWindow(x, trial);
        XSync(x, False);
    }
    XCloseDisplay(x);
    if (!ready) throw std::runtime_error("the window manager did not start");
}

void DesktopSession::SetUp() {
    char pattern[] = "/tmp/fernlow-ui-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no folder for the session");
    sessionFolder = pattern;
    // Everything the program would keep for the user stays in the session's folder.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        std::filesystem::path path = std::filesystem::path(sessionFolder) / name;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        ::setenv(name, path.c_str(), 1);
    }
    // Baked meadows outlive the session, so that only the first test program of a build bakes.
    render::PlateCache::setRoot(std::filesystem::path(FERNLOW_TEST_OUTPUT) / "ui-plates");

    startServer();
    startWindowManager();

    // The test runner defaults to the offscreen platform; these tests need real windows.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("EGL_PLATFORM");
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
    runLoop = std::make_unique<platform::QtRunLoop>();
    platform::RunLoop::setMain(runLoop.get());
}

void DesktopSession::TearDown() {
    platform::RunLoop::setMain(nullptr);
    runLoop.reset();
    application.reset();
    stop(managerPid);
    stop(serverPid);
    std::error_code ignored;
    if (!sessionFolder.empty()) std::filesystem::remove_all(sessionFolder, ignored);
}

bool DesktopSession::runUntil(const std::function<bool()>& condition, std::chrono::duration<double> limit) {
    if (condition()) return true;
    // The event loop sleeps between events; a light timer looks at the condition meanwhile.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || std::chrono::steady_clock::now() >= deadline) loop.quit();
    });
    check.start(20);
    loop.exec();
    return condition();
}

void DesktopSession::run(std::chrono::duration<double> duration) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace fernlow::wallpaper::testing

// Registered before main runs: gtest takes ownership.
static ::testing::Environment* const session = ::testing::AddGlobalTestEnvironment(
    new fernlow::wallpaper::testing::DesktopSession());
