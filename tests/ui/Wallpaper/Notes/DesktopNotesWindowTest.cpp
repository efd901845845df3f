// A note written on the desktop of a real X server without a compositing manager: the note window takes the pointer
// and the keyboard over the running meadow, which stays in sight beneath the glass, the pen's ink reaches the scene,
// and Escape gives the desktop back.

#include "ui/DesktopSession.h"
#include "ui/RunningDesktop.h"

#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Notes/NoteGlass.h"

#include <QColor>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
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

// Counts the paints of one widget, and tells each as it begins.
class Paints : public QObject {
public:
    long count = 0;
    std::function<void()> onPaint;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            if (onPaint) onPaint();
        }
        return QObject::eventFilter(watched, event);
    }
};

// The ink follows the pen: every point a drag adds reaches the scene's glass at once, and the canvas paints it in
// the same turn of the loop, before the scene's next frame (which a software renderer takes a good part of a second
// to draw and, without a compositing manager, to read back for the backdrop) brings the scene's own ink there.
TEST_F(DesktopNotesWindowTest, AStrokeIsOnTheScreenWithinAFrameOfThePen) {
    auto* pasture = dynamic_cast<scene::Simulation*>(&host().scene());
    ASSERT_NE(pasture, nullptr);
    ASSERT_TRUE(desktop_->controller().writeNoteOnDesktop());
    ASSERT_TRUE(DesktopSession::runUntil([&] { return host().isWritingNote(); }, 30s));
    DesktopSession::run(2s);
    NoteGlass* glass = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* found = dynamic_cast<NoteGlass*>(widget); found && found->isVisible()) glass = found;
    }
    ASSERT_NE(glass, nullptr);
    Paints paints;
    glass->installEventFilter(&paints);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double w = NoteGlass::unit(screen.size());
    const int y = screen.center().y() - static_cast<int>(w * 0.1);
    const int x0 = screen.center().x() - static_cast<int>(w * 0.3);
    XTestFakeMotionEvent(x_, -1, x0, y, 0);
    XTestFakeButtonEvent(x_, Button1, True, 0);
    XSync(x_, False);
    for (int i = 1; i <= 24; ++i) {
        const std::size_t inkBefore = pasture->visits.draftInk().size();
        const long paintsBefore = paints.count;
        // What the glass held as wet, and the ink, at the first paint after the point: judged then, since the
        // scene's frames may bring the ink in soon after.
        std::optional<std::pair<std::size_t, std::size_t>> atPaint;
        paints.onPaint = [&] {
            if (!atPaint && pasture->visits.draftInk().size() > inkBefore) {
                atPaint = std::pair(glass->wetFrom(), pasture->visits.draftInk().size());
            }
        };
        XTestFakeMotionEvent(x_, -1, x0 + i * 12, y + (i % 2) * 4, 0);
        XSync(x_, False);
        ASSERT_TRUE(DesktopSession::runUntil([&] { return pasture->visits.draftInk().size() > inkBefore; }, 5s))
            << "the point never reached the scene's glass";
        const long framesAtInk = host().framesDrawn();
        ASSERT_TRUE(DesktopSession::runUntil([&] { return paints.count > paintsBefore; }, 5s))
            << "the new ink waits for the scene's frames to show";
        EXPECT_LE(host().framesDrawn() - framesAtInk, 1) << "the stroke trails the pen by frames, at point " << i;
        ASSERT_TRUE(atPaint);
        EXPECT_LT(atPaint->first, atPaint->second) << "the canvas paints what no frame drew";
    }
    paints.onPaint = nullptr;
    XTestFakeButtonEvent(x_, Button1, False, 0);
    XSync(x_, False);
    // The scene's frames take the ink over: nothing stays wet once they have drawn it.
    ASSERT_TRUE(DesktopSession::runUntil([&] { return glass->wetFrom() == glass->segments().size(); }, 10s))
        << "the scene's frames never settle the wet ink";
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
