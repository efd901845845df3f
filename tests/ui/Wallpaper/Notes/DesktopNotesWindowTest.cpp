// A note written on the desktop of a real X server without a compositing manager: the note window takes the pointer
// and the keyboard over the running meadow, which stays in sight beneath the glass, the pen's ink reaches the scene,
// and Escape gives the desktop back.

#include "ui/DesktopSession.h"
#include "ui/RunningDesktop.h"

#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Notes/NoteGlass.h"

#include <QColor>
#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;

class DesktopNotesWindowTest : public testing::RunningDesktopTest {
protected:
    // A connection of the test's own to the server, as another program would have.
    void SetUp() override {
        x_ = XOpenDisplay(DesktopSession::display().c_str());
        ASSERT_NE(x_, nullptr);
        RunningDesktopTest::SetUp();
    }

    void TearDown() override {
        RunningDesktopTest::TearDown();
        if (x_) XCloseDisplay(x_);
    }

    QColor screenPixel(int x, int y) {
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return QColor();
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return QColor(static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                      static_cast<int>(pixel & 0xff));
    }

    Display* x_ = nullptr;
};

TEST_F(DesktopNotesWindowTest, ANoteTakesThePenAndEscapeGivesTheDesktopBack) {
    auto* pasture = dynamic_cast<scene::Simulation*>(&host().scene());
    ASSERT_NE(pasture, nullptr);
    ASSERT_TRUE(desktop_->controller().writeNoteOnDesktop());
    ASSERT_TRUE(DesktopSession::runUntil([&] { return host().isWritingNote(); }, 30s));
    DesktopSession::run(1s);

    // A stroke across the middle of the paper, which sits just above the screen's centre.
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    double w = NoteGlass::unit(screen.size());
    int y = screen.center().y() - static_cast<int>(w * 0.1);
    int x0 = screen.center().x() - static_cast<int>(w * 0.2);
    XTestFakeMotionEvent(x_, -1, x0, y, 0);
    XTestFakeButtonEvent(x_, Button1, True, 0);
    for (int i = 1; i <= 10; ++i) {
        XTestFakeMotionEvent(x_, -1, x0 + i * 20, y + i * 3, 0);
        XSync(x_, False);
        DesktopSession::run(20ms);
    }
    XTestFakeButtonEvent(x_, Button1, False, 0);
    XSync(x_, False);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return pasture->visits.draftInk().size() >= 2; }, 10s))
        << "the pen's ink reaches the scene's glass";

    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Escape), True, 0);
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Escape), False, 0);
    XSync(x_, False);
    ASSERT_TRUE(DesktopSession::runUntil([&] { return !host().isWritingNote(); }, 10s))
        << "the note window has the keyboard";
    EXPECT_TRUE(pasture->visits.draftInk().empty());
}

TEST_F(DesktopNotesWindowTest, WithoutACompositorTheGlassShowsTheMeadowBeneathIt) {
    // The bottom corners, clear of the bar and of the glass's shade, which fades out towards the bottom.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint corners[] = {QPoint(8, screen.height() - 8), QPoint(screen.width() - 8, screen.height() - 8)};
    DesktopSession::run(1s);
    std::vector<QColor> meadow;
    for (QPoint p : corners) meadow.push_back(screenPixel(p.x(), p.y()));

    ASSERT_TRUE(desktop_->controller().writeNoteOnDesktop());
    ASSERT_TRUE(DesktopSession::runUntil([&] { return host().isWritingNote(); }, 30s));
    DesktopSession::run(2s);
    for (std::size_t i = 0; i < std::size(corners); ++i) {
        const QColor shown = screenPixel(corners[i].x(), corners[i].y());
        EXPECT_GT(shown.red() + shown.green() + shown.blue(), 60) << "not black, at " << i;
        // The meadow moves a little meanwhile (grass, light); the backdrop is its frame, so it stays close.
        EXPECT_NEAR(shown.red(), meadow[i].red(), 48) << i;
        EXPECT_NEAR(shown.green(), meadow[i].green(), 48) << i;
        EXPECT_NEAR(shown.blue(), meadow[i].blue(), 48) << i;
    }
}

} // namespace
} // namespace fernlow::wallpaper
