#include "Wallpaper/Hosting/HostPlatform.h"
#include "Wallpaper/Hosting/Wayland/WaylandScreenList.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using Kind = HostPlatform::Kind;

TEST(HostPlatformTest, TheBackgroundLayerIsTakenOnlyWhereAnsweringWaylandCompositorOffersIt) {
    struct Case {
        HostPlatform::Facts facts;
        Kind kind;
    };
    const Case cases[] = {
        {{.waylandSession = false}, Kind::x11},
        // Facts that cannot be without a session change nothing.
        {{.waylandSession = false, .compositorAnswered = true, .offersLayerShell = true}, Kind::x11},
        {{.waylandSession = true, .compositorAnswered = false}, Kind::x11},
        {{.waylandSession = true, .compositorAnswered = true, .offersLayerShell = true}, Kind::waylandLayerShell},
        {{.waylandSession = true, .compositorAnswered = true, .offersLayerShell = true, .offersForeignToplevel = true},
         Kind::waylandLayerShell},
        {{.waylandSession = true, .compositorAnswered = true, .offersLayerShell = false}, Kind::waylandWithoutLayerShell},
        {{.forceX11 = true, .waylandSession = true, .compositorAnswered = true, .offersLayerShell = true}, Kind::x11},
        {{.forceX11 = true, .waylandSession = true, .compositorAnswered = true}, Kind::x11},
    };
    for (const Case& c : cases) {
        HostPlatform chosen = HostPlatform::choose(c.facts);
        EXPECT_EQ(chosen.kind, c.kind) << chosen.describe();
        EXPECT_EQ(chosen.facts, c.facts);
        // Only a desktop that keeps the meadow still is told so; forcing X11 is the user's own choice.
        EXPECT_EQ(chosen.needsNotice(), c.kind == Kind::waylandWithoutLayerShell);
        EXPECT_FALSE(chosen.describe().empty());
    }
    EXPECT_NE(HostPlatform::noticeText().find("X11"), std::string::npos);
}

platform::WaylandDisplay::Output output(std::uint32_t global, const char* name, int x, int y, int width, int height,
                                       int scale) {
    platform::WaylandDisplay::Output made;
    made.global = global;
    made.name = name;
    made.x = x;
    made.y = y;
    made.width = width;
    made.height = height;
    made.scale = scale;
    return made;
}

TEST(WaylandScreenListTest, OutputsBecomeScreensMeasuredUpwardsFromThePrimaryAtTheOrigin) {
    using Output = platform::WaylandDisplay::Output;
    // Announced out of order: the output at the layout's origin is the primary whatever its place in the list.
    std::vector<Output> outputs = {
        output(7, "DP-2", 1920, 0, 1280, 720, 2),
        output(5, "eDP-1", 0, 0, 1920, 1080, 1),
        // Above the primary, and unnamed.
        output(9, "", 0, -600, 800, 600, 1),
        // Not described with a size yet: no screen.
        output(11, "HDMI-A-1", 4000, 0, 0, 0, 1),
    };
    auto screens = WaylandScreenList::screensOf(outputs);
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0].name, "eDP-1");
    EXPECT_EQ(screens[0].frame, (ScreenInfo::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(screens[1].name, "DP-2");
    EXPECT_EQ(screens[1].frame, (ScreenInfo::Rect{1920, 360, 1280, 720}));
    EXPECT_EQ(screens[1].visibleFrame, screens[1].frame);
    EXPECT_EQ(screens[1].scale, 2);
    EXPECT_EQ(screens[2].name, "wayland-9");
    EXPECT_EQ(screens[2].frame, (ScreenInfo::Rect{0, 1080, 800, 600}));
    EXPECT_EQ(screens[2].displayNumber, platform::DesktopProbe::displayNumberFor("wayland-9"));

    // Without an output at the origin, the first announced is the primary.
    auto moved = WaylandScreenList::screensOf({outputs[0], outputs[2]});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].name, "DP-2");
    EXPECT_EQ(moved[0].frame, (ScreenInfo::Rect{0, 0, 1280, 720}));
    EXPECT_EQ(moved[1].frame, (ScreenInfo::Rect{-1920, 720, 800, 600}));
    EXPECT_TRUE(WaylandScreenList::screensOf({}).empty());
}

} // namespace
} // namespace fernlow::wallpaper
