// The ring panel on a real X server: passive it lets every click through to the desktop below; catching clicks it
// takes them and reports them in screen points, and a right press counts as a click elsewhere.

#include "ui/DesktopSession.h"

#include "Wallpaper/SheepRingPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using Point = ScreenInfo::Point;

// Drives a real panel with synthetic pointer input and watches both sides of it. The fixture's own
// X connection owns a full-screen desktop window that counts the presses reaching it, while the
// panel's callbacks record what the panel took. The desktop window is mapped before the panel is
// shown, so the panel has something below it. Panel callbacks arrive only while the application
// runs, so the test waits through the session's loop; presses on the desktop are read straight
// from the X connection.
class SheepRingPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        x_ = XOpenDisplay(DesktopSession::display().c_str());
        ASSERT_NE(x_, nullptr);
        QRect g = QGuiApplication::primaryScreen()->geometry();
        frame_ = {0, 0, static_cast<double>(g.width()), static_cast<double>(g.height())};
        desktop_ = openDesktop(g.width(), g.height());

        panel_ = std::make_unique<SheepRingPanel>(frame_);
        panel_->onDown = [this](Point p) { downs_.push_back(p); };
        panel_->onUp = [this](Point p) { ups_.push_back(p); };
        panel_->onElsewhere = [this] { ++elsewhere_; };
        panel_->orderFront();
        ASSERT_TRUE(DesktopSession::runUntil([this] { return panelShows(); }, 10s));
    }

    // Runs even when SetUp stopped at a failed assertion, hence the check on the connection.
    // Closing the connection also destroys the desktop window, which is why nothing destroys it by
    // name.
    void TearDown() override {
        panel_.reset();
        if (x_) XCloseDisplay(x_);
    }

    // A desktop window under everything, as a file manager's desktop would be, that notes its presses.
    Window openDesktop(int width, int height) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(x_, DefaultScreen(x_));
        attributes.event_mask = ButtonPressMask;
        Window window = XCreateWindow(x_, DefaultRootWindow(x_), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
        Atom type = XInternAtom(x_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        XChangeProperty(x_, window, XInternAtom(x_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        XMapWindow(x_, window);
        XSync(x_, False);
        // A window manager that has only just started can leave the session's first map request unanswered.
        if (!DesktopSession::runUntil([&] { return viewable(window); }, 1s)) {
            XMapWindow(x_, window);
            XSync(x_, False);
        }
        EXPECT_TRUE(DesktopSession::runUntil([&] { return viewable(window); }, 10s));
        return window;
    }

    bool viewable(Window window) {
        XWindowAttributes attributes;
        // A window counts as viewable only when its ancestors are mapped too, so one inside a
        // frame still unmapped does not pass.
        return XGetWindowAttributes(x_, window, &attributes) && attributes.map_state == IsViewable;
    }

    bool panelShows() {
        QWidget* view = panel_->contentView();
        // Visibility is asked first because winId() would create a native window for a widget that
        // has none yet.
        return view->isVisible() && viewable(static_cast<Window>(view->winId()));
    }

    // Empties the connection's event queue without blocking and returns the running total since
    // SetUp, not the presses since the last call.
    int desktopPresses() {
        while (XPending(x_)) {
            XEvent event;
            XNextEvent(x_, &event);
            if (event.type == ButtonPress && event.xbutton.window == desktop_) ++desktopPresses_;
        }
        return desktopPresses_;
    }

    void click(int x, int y, unsigned button = Button1) {
        // Screen -1 means the one the pointer is on. The closing XSync returns once the server has
        // handled the input, but the panel hears of it only when the application runs.
        XTestFakeMotionEvent(x_, -1, x, y, 0);
        XTestFakeButtonEvent(x_, button, True, 0);
        XTestFakeButtonEvent(x_, button, False, 0);
        XSync(x_, False);
    }

    Display* x_ = nullptr;
    ScreenInfo::Rect frame_;
    Window desktop_ = None;
    std::unique_ptr<SheepRingPanel> panel_;
    std::vector<Point> downs_;
    std::vector<Point> ups_;
    int elsewhere_ = 0;
    int desktopPresses_ = 0;
};

TEST_F(SheepRingPanelTest, APassivePanelLetsClicksThroughAndACatchingOneTakesThem) {
    click(200, 150);
    EXPECT_TRUE(DesktopSession::runUntil([this] { return desktopPresses() == 1; }, 5s));
    EXPECT_TRUE(downs_.empty());

    panel_->setCatchesClicks(true);
    // Gives the application time to pass the new mode on to the server before the next click.
    DesktopSession::run(200ms);
    click(200, 150);
    ASSERT_TRUE(DesktopSession::runUntil([this] { return ups_.size() == 1; }, 5s));
    ASSERT_EQ(downs_.size(), 1u);
    // The click is given from the top, the report from the bottom: on a screen 800 high, 150
    // becomes 650.
    EXPECT_EQ(downs_[0], (Point{200, frame_.height - 150})) << "screen points, y up";
    EXPECT_EQ(desktopPresses(), 1) << "the desktop got nothing";

    click(300, 300, Button3);
    EXPECT_TRUE(DesktopSession::runUntil([this] { return elsewhere_ == 1; }, 5s));
    EXPECT_EQ(downs_.size(), 1u);

    panel_->setCatchesClicks(false);
    DesktopSession::run(200ms);
    click(200, 150);
    // The total is two: the first click and this one.
    EXPECT_TRUE(DesktopSession::runUntil([this] { return desktopPresses() == 2; }, 5s));
    EXPECT_EQ(downs_.size(), 1u);
}

} // namespace
} // namespace fernlow::wallpaper
