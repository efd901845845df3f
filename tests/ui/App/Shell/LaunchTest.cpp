// The fernlow program started as the desktop starts it: a child process on the test's X server with folders of its
// own. It puts a meadow window on every screen and its lamb in the tray, takes a later start's arguments and lets
// that start end, and quits cleanly on a signal.

#include "ui/DesktopSession.h"
#include "ui/App/Shell/RunningProgram.h"
#include "ui/App/Shell/XDesktop.h"
#include "ui/Wallpaper/Wayland/FakeCompositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fernlow::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wallpaper::testing::DesktopSession;

// A launch on the software rasteriser compiles its first shaders before it serves; the bound is generous.
constexpr auto launchLimit = 180s;

bool isDesktopWindow(const XDesktop::WindowInfo& window) {
    return std::find(window.types.begin(), window.types.end(), "_NET_WM_WINDOW_TYPE_DESKTOP") != window.types.end();
}

// The startup-notification messages sent to the root window of the test's display, each put together from its
// client messages (the first of type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, up to the NUL).
class StartupMessages {
public:
    explicit StartupMessages(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) return;
        begin_ = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
        more_ = XInternAtom(display_, "_NET_STARTUP_INFO", False);
        XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
        XSync(display_, False);
    }
    ~StartupMessages() {
        if (display_) XCloseDisplay(display_);
    }
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

    bool listening() const { return display_ != nullptr; }
    const std::vector<std::string>& received() {
        while (display_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != ClientMessage || event.xclient.format != 8) continue;
            if (event.xclient.message_type == begin_) partial_.clear();
            else if (event.xclient.message_type != more_) continue;
            for (const char c : event.xclient.data.b) {
                if (c == '\0') {
                    done_.push_back(partial_);
                    partial_.clear();
                    break;
                }
                partial_.push_back(c);
            }
        }
        return done_;
    }

private:
    Display* display_;
    Atom begin_ = 0;
    Atom more_ = 0;
    std::string partial_;
    std::vector<std::string> done_;
};

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        x = std::make_unique<XDesktop>(DesktopSession::display());
        ASSERT_TRUE(x->display());
        char pattern[] = "/tmp/fernlow-launch-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        folder = pattern;
        for (const char* name : {"config", "cache", "data", "runtime"}) {
            fs::create_directories(folder / name);
            fs::permissions(folder / name, fs::perms::owner_all);
        }
        environment = {
            {"DISPLAY", DesktopSession::display()},
            {"XDG_CONFIG_HOME", (folder / "config").string()},
            {"XDG_CACHE_HOME", (folder / "cache").string()},
            {"XDG_DATA_HOME", (folder / "data").string()},
            {"XDG_RUNTIME_DIR", (folder / "runtime").string()},
            // The program chooses its own platform; no session bus is needed.
            {"QT_QPA_PLATFORM", ""},
            {"DBUS_SESSION_BUS_ADDRESS", ""},
        };
        // A user who has been welcomed: the meadow goes straight onto the desktop.
        fs::create_directories(folder / "config" / "app.wendle.wallpaper");
        std::ofstream(folder / "config" / "app.wendle.wallpaper" / "defaults.json")
            << R"({"format": "app.wendle.wallpaper.defaults", "version": 1, "values": {"welcomed": {"bool": true}}})";
        ASSERT_TRUE(fs::exists(RunningProgram::program())) << RunningProgram::program();
    }

    void TearDown() override {
        programs.clear();
        tray.reset();
        x->restoreMonitors();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    RunningProgram& start(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> env = environment;
        for (const auto& [name, value] : extra) env[name] = value;
        programs.push_back(std::make_unique<RunningProgram>(RunningProgram::program(), arguments, env,
                                                            folder / ("fernlow-" + std::to_string(programs.size()) + ".log")));
        return *programs.back();
    }

    // A tray for the lamb: the first tray program found on PATH, ready once it holds the tray selection.
    std::optional<std::string> startTray() {
        for (const char* name : {"stalonetray", "trayer"}) {
            std::optional<fs::path> found = RunningProgram::onPath(name);
            if (!found) continue;
            tray = std::make_unique<RunningProgram>(*found, std::vector<std::string>{}, environment,
                                                    folder / "tray.log");
            if (!DesktopSession::runUntil([this] { return x->hasTray(); }, 20s)) return std::nullopt;
            return std::string(name);
        }
        return std::nullopt;
    }

    std::unique_ptr<XDesktop> x;
    fs::path folder;
    std::map<std::string, std::string> environment;
    std::vector<std::unique_ptr<RunningProgram>> programs;
    std::unique_ptr<RunningProgram> tray;
};

TEST_F(LaunchTest, RunsOnEveryScreenWithItsTrayIconTakesALaterStartAndQuitsCleanlyOnSigterm) {
    const std::vector<XDesktop::Rect> screens = {{0, 0, 400, 500}, {400, 0, 400, 500}};
    bool twoScreens = x->setMonitors(screens);
    if (!twoScreens) std::cout << "[ NOTE     ] the X server cannot split its screen: one screen is checked\n";
    std::optional<std::string> trayProgram = startTray();

    RunningProgram& first = start({"--no-welcome"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForLog("The pasture hub started", launchLimit)) << first.log();
    EXPECT_FALSE(first.hasEnded());

    // A meadow window, typed as the desktop, over every screen.
    const std::vector<XDesktop::Rect> expected =
        twoScreens ? screens : std::vector<XDesktop::Rect>{{0, 0, DisplayWidth(x->display(), 0), DisplayHeight(x->display(), 0)}};
    auto desktopWindows = [&] {
        std::vector<XDesktop::Rect> found;
        for (const XDesktop::WindowInfo& window : x->windowsOf(first.pid()))
            if (isDesktopWindow(window)) found.push_back(window.bounds);
        std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.x < b.x; });
        return found;
    };
    EXPECT_TRUE(DesktopSession::runUntil([&] { return desktopWindows() == expected; }, 60s))
        << desktopWindows().size() << " desktop windows for " << expected.size() << " screens";

    // The lamb sits in the tray, embedded in the tray program's window.
    if (trayProgram) {
        auto embedded = [&] {
            for (const XDesktop::WindowInfo& window : x->windowsOf(first.pid()))
                if (x->isInside(window.id, *trayProgram)) return true;
            return false;
        };
        EXPECT_TRUE(DesktopSession::runUntil(embedded, 30s)) << "no tray icon inside " << *trayProgram;
    } else {
        std::cout << "[ NOTE     ] no tray program (stalonetray, trayer) on PATH: the tray icon is not checked\n";
    }

    // A later start hands over and ends at once; the running one opens its window for it.
    RunningProgram& second = start({"--open-window"});
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(second.waitForExit(30s), 0) << second.log();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
    auto mainWindowShown = [&] {
        for (const XDesktop::WindowInfo& window : x->windowsOf(first.pid()))
            if (window.viewable && !isDesktopWindow(window) && window.title == "Fernlow" &&
                !(trayProgram && x->isInside(window.id, *trayProgram)))
                return true;
        return false;
    };
    EXPECT_TRUE(DesktopSession::runUntil(mainWindowShown, 30s));

    // A sign-in URL from the browser reaches the running one too.
    RunningProgram& third = start({"com.quorrin.fernlow://signin/" + std::string(64, 'e')});
    EXPECT_EQ(third.waitForExit(30s), 0) << third.log();
    EXPECT_TRUE(first.waitForLog("A sign-in from the browser arrived", 30s)) << first.log();
    EXPECT_FALSE(first.hasEnded());

    // SIGTERM quits as the Quit item does: exit code 0, no process of its own left, no window, no socket.
    std::vector<pid_t> children = first.children();
    first.signal(SIGTERM);
    std::optional<int> code = first.waitForExit(30s);
    ASSERT_TRUE(first.hasEnded()) << "still running 30 s after SIGTERM";
    EXPECT_EQ(code, 0) << (first.endingSignal() ? "ended by signal " + std::to_string(*first.endingSignal()) : "")
                       << "\n" << first.log();
    for (pid_t child : children) EXPECT_NE(::kill(child, 0), 0) << "child " << child << " outlived the program";
    EXPECT_TRUE(x->windowsOf(first.pid()).empty());
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "runtime")) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        EXPECT_FALSE(S_ISSOCK(status.st_mode)) << entry.path() << " was left behind";
    }
}

// A Wayland compositor without the background layer stacks the program's X11 windows (through XWayland; here the
// test's X server) as ordinary windows: a desktop window would be a screen-sized window over everything.
TEST_F(LaunchTest, AStartThatOpensNoWindowEndsTheLaunchersStartupSequence) {
    StartupMessages messages(DesktopSession::display());
    ASSERT_TRUE(messages.listening());
    // Neither a desktop window nor a first window: nothing of Qt's maps, so Qt never ends the sequence itself.
    RunningProgram& program =
        start({"--no-welcome", "--preview-only"}, {{"DESKTOP_STARTUP_ID", "fernlow-launcher \"7\"_TIME1234"}});
    ASSERT_TRUE(program.started());
    const std::string expected = R"(remove: ID="fernlow-launcher \"7\"_TIME1234")";
    EXPECT_TRUE(DesktopSession::runUntil(
        [&] {
            const auto& got = messages.received();
            return std::find(got.begin(), got.end(), expected) != got.end() || program.hasEnded();
        },
        launchLimit))
        << program.log();
    EXPECT_FALSE(program.hasEnded()) << program.log();
    const auto& got = messages.received();
    EXPECT_EQ(std::count(got.begin(), got.end(), expected), 1);
}

TEST_F(LaunchTest, ALaterStartHandedToTheRunningOneHasItsStartupSequenceEnded) {
    StartupMessages messages(DesktopSession::display());
    ASSERT_TRUE(messages.listening());
    RunningProgram& first = start({"--no-welcome", "--preview-only"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForLog("The pasture hub started", launchLimit)) << first.log();
    // The later start ends at once; the running copy shows its window, which Qt has no sequence left to end for.
    RunningProgram& later = start({}, {{"DESKTOP_STARTUP_ID", "later-launch_TIME99"}});
    EXPECT_EQ(later.waitForExit(60s), 0) << later.log();
    const std::string expected = R"(remove: ID="later-launch_TIME99")";
    EXPECT_TRUE(DesktopSession::runUntil(
        [&] {
            const auto& got = messages.received();
            return std::find(got.begin(), got.end(), expected) != got.end();
        },
        30s))
        << first.log();
    EXPECT_FALSE(first.hasEnded());
}

TEST_F(LaunchTest, UnderACompositorWithoutTheLayerNoDesktopWindowIsMappedAndTheWindowSaysWhy) {
    wallpaper::testing::FakeCompositor compositor;
    ASSERT_FALSE(compositor.socket().empty());
    compositor.addOutput({"DP-1", 0, 0, 400, 300, 1});
    // A small screen, so that its meadow would be baked and its desktop window mapped within the wait below.
    x->setMonitors({{0, 0, 400, 300}});
    RunningProgram& program = start({"--no-welcome"}, {{"WAYLAND_DISPLAY", compositor.socket()}});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLog("The pasture hub started", launchLimit)) << program.log();
    EXPECT_TRUE(program.waitForLog("without the background layer", 10s)) << program.log();

    // The notice is a dialog of the program's own window, which opened for it.
    auto titled = [&](const std::string& title) {
        for (const XDesktop::WindowInfo& window : x->windowsOf(program.pid()))
            // Qt adds the program's name to a dialog's title.
            if (window.viewable && window.title.rfind(title, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(DesktopSession::runUntil([&] { return titled("Fernlow"); }, 60s)) << program.log();
    auto titles = [&] {
        std::string all;
        for (const XDesktop::WindowInfo& window : x->windowsOf(program.pid()))
            all += "\"" + window.title + "\"" + (window.viewable ? " (viewable) " : " ");
        return all;
    };
    EXPECT_TRUE(DesktopSession::runUntil([&] { return titled("The meadow stays in this window"); }, 30s))
        << titles() << "\n" << program.log();
    auto desktopWindowShown = [&] {
        for (const XDesktop::WindowInfo& window : x->windowsOf(program.pid()))
            if (isDesktopWindow(window) && window.viewable) return true;
        return false;
    };
    EXPECT_FALSE(DesktopSession::runUntil(desktopWindowShown, 45s)) << "a desktop window was mapped";
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0) << program.log();
}

TEST_F(LaunchTest, WithoutOpenGl45ItSaysSoAndStartsNothingElse) {
    // With a tray to sit in, still no lamb.
    std::optional<std::string> trayProgram = startTray();
    // The software rasteriser then offers nothing newer than OpenGL 3.3.
    RunningProgram& program = start({"--no-welcome"}, {{"MESA_GL_VERSION_OVERRIDE", "3.3"}});
    ASSERT_TRUE(program.started());
    auto alertShown = [&] {
        for (const XDesktop::WindowInfo& window : x->windowsOf(program.pid()))
            if (window.viewable && window.title == "Fernlow") return true;
        return false;
    };
    ASSERT_TRUE(DesktopSession::runUntil(alertShown, 60s)) << program.log();
    EXPECT_NE(program.log().find("OpenGL 4.5"), std::string::npos) << program.log();
    for (const XDesktop::WindowInfo& window : x->windowsOf(program.pid())) {
        EXPECT_FALSE(isDesktopWindow(window)) << "no meadow";
        if (trayProgram) {
            EXPECT_FALSE(x->isInside(window.id, *trayProgram)) << "no tray icon";
        }
    }
    EXPECT_FALSE(program.hasEnded()) << "the alert waits for the user";

    // Ended while the alert is up, it ends at once, and says that it could not run.
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(15s), 1) << program.log();
}

} // namespace
} // namespace fernlow::app::testing
