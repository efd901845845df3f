// The whole desktop meadow on a real X server: the pointer resting on a sheep of the running pasture brings the
// click-catching panel, and a click there reaches the scene as a click on an animal.

#include "ui/DesktopSession.h"
#include "ui/MeadowSheep.h"
#include "ui/RunningDesktop.h"

#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Pointer/HitProxyPanel.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;

class DesktopPanelTest : public testing::RunningDesktopTest {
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

    // The middle of a sheep the pointer can take, in root pixels of a screen at the root's origin.
    std::optional<std::pair<int, int>> sheepToPoint() const { return testing::sheepToPoint(host()); }

    Display* x_ = nullptr;
};

TEST_F(DesktopPanelTest, AClickOnASheepOfTheRunningMeadowIsAClickOnAnAnimal) {
    const auto* panel = dynamic_cast<const HitProxyPanel*>(host().proxy());
    ASSERT_NE(panel, nullptr) << "the desktop's hosts get X11 panels";

    // The sheep walk and graze, so the one under the pointer is chosen afresh until a click lands on one.
    bool touched = false;
    for (int attempt = 0; attempt < 5 && !touched; ++attempt) {
        std::optional<std::pair<int, int>> spot;
        ASSERT_TRUE(DesktopSession::runUntil([&] { return (spot = sheepToPoint()).has_value(); }, 60s))
            << "no sheep came to the meadow";
        XTestFakeMotionEvent(x_, -1, spot->first, spot->second, 0);
        XSync(x_, False);
        // The frames poll the pointer and put the panel over the sheep.
        if (!DesktopSession::runUntil([&] { return panel->isVisible(); }, 5s)) continue;
        XTestFakeButtonEvent(x_, Button1, True, 0);
        XTestFakeButtonEvent(x_, Button1, False, 0);
        XSync(x_, False);
        touched = DesktopSession::runUntil([&] { return touches_ > 0; }, 5s);
    }
    ASSERT_TRUE(touched);
    EXPECT_GE(defaults_.integer(scene::WallpaperUsage::clicksKey).value_or(0), 1);
}

} // namespace
} // namespace fernlow::wallpaper
