// The ring panel on a real X server without a compositing manager: only the ring's drops and titles are of its
// window, so the desktop keeps its pixels around the ring; passive it lets every click through to the desktop below;
// catching clicks it takes those on its ring and reports them in screen points, while a press anywhere else goes to
// the window there and is reported as a press elsewhere, as is a right press on the ring.

#include "ui/DesktopSession.h"

#include "Wallpaper/Ring/SheepRing.h"
#include "Wallpaper/Ring/SheepRingPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/UndecoratedWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using Point = ScreenInfo::Point;
using scene::SheepChoice;

// The desktop's colour, as a meadow's pixels would be: nothing of the panel may cover them beside the ring.
constexpr unsigned long meadowPixel = 0x3a7d44;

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

    void TearDown() override {
        ring_.reset();
        panel_.reset();
        if (x_) XCloseDisplay(x_);
    }

    // A desktop window under everything, as a file manager's desktop would be, that notes its presses.
    Window openDesktop(int width, int height) {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = meadowPixel;
        attributes.event_mask = ButtonPressMask;
        Window window = XCreateWindow(x_, DefaultRootWindow(x_), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
        Atom type = XInternAtom(x_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        XChangeProperty(x_, window, XInternAtom(x_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        EXPECT_TRUE(testing::mapUntilViewable(x_, window));
        return window;
    }

    bool viewable(Window window) { return testing::isViewable(x_, window); }

    bool panelShows() {
        QWidget* view = panel_->contentView();
        return view->isVisible() && viewable(static_cast<Window>(view->winId()));
    }

    int desktopPresses() {
        while (XPending(x_)) {
            XEvent event;
            XNextEvent(x_, &event);
            if (event.type == ButtonPress && event.xbutton.window == desktop_) ++desktopPresses_;
        }
        return desktopPresses_;
    }

    // A ring of three drops around the middle of the screen, given time to spring out.
    void openRing() {
        const SheepRing::Rect safe{6, 6, frame_.width - 12, frame_.height - 12};
        ring_ = std::make_unique<SheepRing>(
            std::vector<SheepChoice>{SheepChoice::cloud(), SheepChoice::note(),
                                     SheepChoice::mood(circle::CircleMember::Mood::happy)},
            SheepRing::Point{frame_.width / 2, frame_.height / 2}, 30, safe, std::vector<SheepRing::Rect>{},
            panel_->contentView(), nullptr);
        DesktopSession::run(1500ms);
    }
    // An item's centre in X pixels (y down).
    QPoint itemPixel(const SheepChoice& item) const {
        SheepRing::Point p = ring_->layout.point(item);
        return QPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(frame_.height - p.y)));
    }
    unsigned long screenPixel(int x, int y) {
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0UL;
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }

    void click(int x, int y, unsigned button = Button1) {
        XTestFakeMotionEvent(x_, -1, x, y, 0);
        XTestFakeButtonEvent(x_, button, True, 0);
        XTestFakeButtonEvent(x_, button, False, 0);
        XSync(x_, False);
    }

    Display* x_ = nullptr;
    ScreenInfo::Rect frame_;
    Window desktop_ = None;
    std::unique_ptr<SheepRingPanel> panel_;
    std::unique_ptr<SheepRing> ring_;
    std::vector<Point> downs_;
    std::vector<Point> ups_;
    int elsewhere_ = 0;
    int desktopPresses_ = 0;
};

TEST_F(SheepRingPanelTest, APassivePanelLetsClicksThroughAndACatchingOneTakesThoseOnItsRing) {
    openRing();
    const QPoint cloud = itemPixel(SheepChoice::cloud());
    click(cloud.x(), cloud.y());
    EXPECT_TRUE(DesktopSession::runUntil([this] { return desktopPresses() == 1; }, 5s));
    EXPECT_TRUE(downs_.empty());

    panel_->setCatchesClicks(true);
    DesktopSession::run(200ms);
    EXPECT_TRUE(panel_->watchesElsewhere());
    click(cloud.x(), cloud.y());
    ASSERT_TRUE(DesktopSession::runUntil([this] { return ups_.size() == 1; }, 5s));
    ASSERT_EQ(downs_.size(), 1u);
    EXPECT_EQ(downs_[0], (Point{double(cloud.x()), frame_.height - cloud.y()})) << "screen points, y up";
    EXPECT_EQ(desktopPresses(), 1) << "the desktop got nothing";
    EXPECT_EQ(elsewhere_, 0) << "a press on the ring is not one elsewhere";

    // Beside the ring the press is the desktop's (or any program's there), and it closes the ring all the same.
    click(60, 60);
    EXPECT_TRUE(DesktopSession::runUntil([this] { return desktopPresses() == 2 && elsewhere_ == 1; }, 5s));
    EXPECT_EQ(downs_.size(), 1u);

    click(cloud.x(), cloud.y(), Button3);
    EXPECT_TRUE(DesktopSession::runUntil([this] { return elsewhere_ == 2; }, 5s));
    EXPECT_EQ(downs_.size(), 1u);

    panel_->setCatchesClicks(false);
    DesktopSession::run(200ms);
    EXPECT_FALSE(panel_->watchesElsewhere());
    click(cloud.x(), cloud.y());
    EXPECT_TRUE(DesktopSession::runUntil([this] { return desktopPresses() == 3; }, 5s));
    EXPECT_EQ(downs_.size(), 1u);
    EXPECT_EQ(elsewhere_, 2);
}

TEST_F(SheepRingPanelTest, WithoutACompositorTheScreenKeepsTheMeadowsPixelsOutsideTheRing) {
    // An empty panel shows nothing at all.
    EXPECT_TRUE(panel_->shape().isEmpty());
    EXPECT_EQ(screenPixel(400, 250), meadowPixel);

    panel_->setCatchesClicks(true);
    openRing();
    ASSERT_FALSE(panel_->shape().isEmpty());
    const QRect reach = panel_->shape().boundingRect();
    EXPECT_LT(reach.width(), 400) << "the window is kept to the ring's own area";
    EXPECT_LT(reach.height(), 400);

    // The window's own bounding region, as the X server keeps it.
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(x_, static_cast<Window>(panel_->contentView()->winId()),
                                                 ShapeBounding, &count, &ordering);
    ASSERT_GT(count, 0);
    QRegion served;
    for (int i = 0; i < count; ++i)
        served += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    XFree(rectangles);
    EXPECT_EQ(served.boundingRect(), reach);

    // Around the ring, everywhere on the screen, the meadow is what shows.
    for (QPoint p : {QPoint(5, 5), QPoint(60, 60), QPoint(795, 5), QPoint(5, 495), QPoint(795, 495),
                     QPoint(reach.left() - 4, reach.center().y()), QPoint(reach.right() + 4, reach.center().y()),
                     QPoint(reach.center().x(), reach.top() - 4), QPoint(reach.center().x(), reach.bottom() + 4)}) {
        EXPECT_EQ(screenPixel(p.x(), p.y()), meadowPixel) << p.x() << "," << p.y();
    }
    // And the ring's drops are drawn over it.
    const QPoint cloud = itemPixel(SheepChoice::cloud());
    EXPECT_NE(screenPixel(cloud.x(), cloud.y()), meadowPixel);
}

} // namespace
} // namespace fernlow::wallpaper
