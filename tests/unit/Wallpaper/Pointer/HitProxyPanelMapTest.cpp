#include "Wallpaper/Pointer/HitProxyPanel.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using Map = HitProxyPanel::PixelMap;
using Pixels = platform::DesktopProbe::Rect;
using Rect = ScreenInfo::Rect;

TEST(HitProxyPanelMapTest, UnscaledScreensLieOnTheRootAsTheirPointsSay) {
    // The primary screen, 1440 x 900 pixels at the root's origin, and one to its right whose top is 100 pixels
    // higher, so that it starts above the root's top edge in screen points.
    const Pixels primary{0, 100, 1440, 900};
    Map main = Map::unscaled({0, 0, 1440, 900}, primary);
    EXPECT_EQ(main.pixels, (Pixels{0, 100, 1440, 900}));
    Map side = Map::unscaled({1440, -80, 1920, 1080}, primary);
    EXPECT_EQ(side.pixels, (Pixels{1440, 0, 1920, 1080}));

    // A panel over a sheep near the main screen's bottom-left corner.
    EXPECT_EQ(main.toPixels({96, 666, 48, 38}), (Pixels{96, 296, 48, 38}));
    EXPECT_EQ(main.toScreen({120, 315}), (ScreenInfo::Point{120, 685}));
    EXPECT_EQ(side.toScreen({1440, 0}), (ScreenInfo::Point{1440, 1000}));
}

TEST(HitProxyPanelMapTest, ScaledPointsCoverWholePixels) {
    // A toolkit at a scale of 1.5: 1280 x 720 points on 1920 x 1080 pixels.
    Map map{{0, 0, 1280, 720}, {0, 0, 1920, 1080}};
    EXPECT_EQ(map.toPixels({100, 620, 40, 40}), (Pixels{150, 90, 60, 60}));
    // Half pixels widen outwards.
    EXPECT_EQ(map.toPixels({101, 621, 41, 41}), (Pixels{151, 87, 62, 62}));
    EXPECT_EQ(map.toScreen({150, 90}), (ScreenInfo::Point{100, 660}));
    // Never less than one pixel, so the window can exist.
    EXPECT_EQ(map.toPixels({100, 620, 0, 0}), (Pixels{150, 150, 1, 1}));
}

} // namespace
} // namespace fernlow::wallpaper
