// The click-catching panel on a real X server: it shows nothing and takes no focus, a click over a hovered sheep
// lands on it and reaches the scene, a click beside it reaches the window below, and a sheep that a window hides
// gets no panel, so the click goes to that window.

#include "ui/DesktopSession.h"
#include "unit/Wallpaper/Pointer/PanelTestSupport.h"

#include "Platform/SystemClock.h"
#include "Platform/X11/DesktopProbeX11.h"
#include "Wallpaper/Pacing/DesktopCoverage.h"
#include "Wallpaper/Pointer/HitProxyPanel.h"
#include "Wallpaper/Pointer/PointerTracker.h"

#include "ui/UndecoratedWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using scene::HitTarget;
using testing::DesktopSession;
using testing::RectScene;
using Point = ScreenInfo::Point;

// A window of another program that notes the presses it gets.
struct Listener {
    Window window = None;
    std::vector<XButtonEvent> presses;
};

class HitProxyPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        x_ = XOpenDisplay(DesktopSession::display().c_str());
        ASSERT_NE(x_, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x_, &event, &error, &major, &minor)) << "the X server has no test extension";

        auto probe = platform::DesktopProbeX11::open(DesktopSession::display());
        ASSERT_TRUE(probe.ok()) << probe.error().message;
        probe_ = std::move(probe).value();
        coverage_ = std::make_unique<DesktopCoverage>(*probe_, platform::systemClock());

        std::vector<platform::DesktopProbe::Screen> screens = probe_->screens();
        ASSERT_FALSE(screens.empty());
        rootPixels_ = screens.front().bounds;
        frame_ = {0, 0, rootPixels_.width, rootPixels_.height};

        // The desktop below the meadow: a desktop window, as a file manager's desktop would be.
        desktop_.window = openWindow(0, 0, static_cast<int>(frame_.width), static_cast<int>(frame_.height), true);

        auto panel = HitProxyPanel::open(HitProxyPanel::PixelMap::unscaled(frame_, rootPixels_),
                                         DesktopSession::display());
        ASSERT_TRUE(panel.ok()) << panel.error().message;
        panel_ = std::move(panel).value();

        // A sheep in the middle of the screen, 40 x 30 points.
        scene_.targets = {{sheep, {{300, 200}, {340, 230}}}};
        PointerTracker::Host host;
        host.scene = [this]() -> scene::LiveScene& { return scene_; };
        host.takesHover = [] { return true; };
        host.interactive = [] { return true; };
        host.isDesktop = [this](Point p) { return coverage_->isDesktop(p); };
        host.activeUntil = [](double) {};
        host.updateFrameRate = [](double) {};
        host.now = [] { return platform::systemClock().uptime(); };
        host.countClick = [this] { ++clicks_; };
        host.animalTouched = [this] { ++touches_; };
        tracker_ = std::make_unique<PointerTracker>(frame_, std::move(host), panel_.get());
    }

    void TearDown() override {
        tracker_.reset();
        panel_.reset();
        if (x_) XCloseDisplay(x_);
    }

    // A mapped window of the test's connection, managed by the window manager unless it is the desktop.
    Window openWindow(int x, int y, int width, int height, bool desktop) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = desktop ? BlackPixel(x_, DefaultScreen(x_)) : WhitePixel(x_, DefaultScreen(x_));
        attributes.event_mask = ButtonPressMask | StructureNotifyMask;
        Window window = XCreateWindow(x_, DefaultRootWindow(x_), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(x_, window, &hints);
        if (desktop) {
            Atom type = XInternAtom(x_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
            XChangeProperty(x_, window, XInternAtom(x_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&type), 1);
        }
        EXPECT_TRUE(testing::mapUntilViewable(x_, window));
        return window;
    }

    bool viewable(Window window) { return testing::isViewable(x_, window); }

    // Takes in the presses the test's own windows got.
    void collect() {
        while (XPending(x_)) {
            XEvent event;
            XNextEvent(x_, &event);
            if (event.type != ButtonPress) continue;
            for (Listener* listener : {&desktop_, &cover_}) {
                if (event.xbutton.window == listener->window) listener->presses.push_back(event.xbutton);
            }
        }
    }

    // Moves the pointer to a root pixel, as the user would, and tells the tracker as the frame's poll would.
    void pointTo(int x, int y) {
        XTestFakeMotionEvent(x_, -1, x, y, 0);
        XSync(x_, False);
        pointer_ = HitProxyPanel::PixelMap::unscaled(frame_, rootPixels_).toScreen({double(x), double(y)});
        tracker_->pointerMoved(*pointer_, platform::systemClock().uptime());
    }

    void press(bool down) {
        XTestFakeButtonEvent(x_, Button1, down ? True : False, 0);
        XSync(x_, False);
    }

    // The panel's window is on screen as the server sees it.
    bool panelShows() { return viewable(static_cast<Window>(panel_->windowId())); }

    const HitTarget sheep = HitTarget::sheep(1);
    Display* x_ = nullptr;
    std::unique_ptr<platform::DesktopProbeX11> probe_;
    std::unique_ptr<DesktopCoverage> coverage_;
    platform::DesktopProbe::Rect rootPixels_;
    ScreenInfo::Rect frame_;
    Listener desktop_;
    Listener cover_;
    std::unique_ptr<HitProxyPanel> panel_;
    RectScene scene_;
    std::unique_ptr<PointerTracker> tracker_;
    std::optional<Point> pointer_;
    int clicks_ = 0;
    int touches_ = 0;
};

TEST_F(HitProxyPanelTest, ClickOnAHoveredSheepReachesTheSceneThroughThePanel) {
    // The sheep's middle: scene point (320, 215), which is that root pixel on a screen at the root's origin.
    pointTo(320, 215);
    ASSERT_TRUE(panel_->isVisible());
    ASSERT_TRUE(DesktopSession::runUntil([&] { return panelShows(); }, 10s));
    EXPECT_EQ(panel_->pixelFrame(), (platform::DesktopProbe::Rect{296, 196, 48, 38}));

    press(true);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !scene_.downs.empty(); }, 10s));
    EXPECT_EQ(scene_.downs[0], (scene::float2{320, 215}));
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(touches_, 1);
    EXPECT_EQ(panel_->cursor(), HitProxyPanel::Cursor::closedHand);

    // The drag comes back to the panel even past its edge, as the press holds the pointer.
    XTestFakeMotionEvent(x_, -1, 420, 260, 0);
    XSync(x_, False);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !scene_.drags.empty() && scene_.drags.back().x == 420; }, 10s));
    EXPECT_EQ(scene_.drags.back(), (scene::float2{420, 260}));

    press(false);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !scene_.ups.empty(); }, 10s));
    EXPECT_EQ(scene_.ups[0], (scene::float2{420, 260}));
    EXPECT_EQ(panel_->cursor(), HitProxyPanel::Cursor::arrow);

    collect();
    EXPECT_TRUE(desktop_.presses.empty()) << "the desktop below heard nothing of the click";
}

TEST_F(HitProxyPanelTest, ThePanelShowsNothingAndTakesNoFocus) {
    pointTo(320, 215);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return panelShows(); }, 10s));

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x_, static_cast<Window>(panel_->windowId()), &attributes));
    EXPECT_EQ(attributes.c_class, InputOnly) << "an input-only window cannot draw";
    EXPECT_TRUE(attributes.override_redirect) << "the window manager never manages or focuses it";
    EXPECT_EQ(panel_->cursor(), HitProxyPanel::Cursor::openHand);

    Window before = None;
    int revert = 0;
    XGetInputFocus(x_, &before, &revert);
    press(true);
    press(false);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !scene_.ups.empty(); }, 10s));
    Window after = None;
    XGetInputFocus(x_, &after, &revert);
    EXPECT_NE(after, static_cast<Window>(panel_->windowId()));
    EXPECT_EQ(after, before);

    // The desktop probe looks through it: the desktop is still what shows under the pointer.
    EXPECT_TRUE(coverage_->isDesktop(*pointer_));
}

TEST_F(HitProxyPanelTest, AClickBesideThePanelReachesTheWindowBelow) {
    pointTo(320, 215);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return panelShows(); }, 10s));

    // Four pixels right of the panel, which ends at 344; the tracker hears the move, but the click comes first.
    XTestFakeMotionEvent(x_, -1, 348, 215, 0);
    press(true);
    press(false);
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            collect();
            return !desktop_.presses.empty();
        },
        10s));
    EXPECT_EQ(desktop_.presses[0].x_root, 348);
    EXPECT_EQ(desktop_.presses[0].y_root, 215);
    DesktopSession::run(100ms);
    EXPECT_TRUE(scene_.downs.empty());
    EXPECT_EQ(clicks_, 0);
}

TEST_F(HitProxyPanelTest, ASheepBehindAWindowLeavesTheClickToTheWindow) {
    cover_.window = openWindow(250, 150, 200, 150, false);
    pointTo(320, 215);
    EXPECT_FALSE(tracker_->pointerInside());
    EXPECT_FALSE(panel_->isVisible());

    press(true);
    press(false);
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            collect();
            return !cover_.presses.empty();
        },
        10s));
    EXPECT_TRUE(scene_.downs.empty());
    EXPECT_TRUE(desktop_.presses.empty());
}

TEST_F(HitProxyPanelTest, ThePanelGoesWhenThePointerLeavesTheSheep) {
    pointTo(320, 215);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return panelShows(); }, 10s));
    pointTo(600, 400);
    EXPECT_FALSE(panel_->isVisible());
    EXPECT_TRUE(DesktopSession::runUntil([&] { return !panelShows(); }, 10s));
}

} // namespace
} // namespace fernlow::wallpaper
