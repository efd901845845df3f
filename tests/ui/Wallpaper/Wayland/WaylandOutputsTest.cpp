// The hosting's own Wayland connection against a headless Sway: what the compositor offers, its outputs as screens,
// outputs that come, change and go, and the platform chosen from all of it.

#include "ui/DesktopSession.h"
#include "ui/Wallpaper/Wayland/FakeCompositor.h"
#include "ui/Wallpaper/Wayland/HeadlessSway.h"

#include "Platform/Wayland/WaylandDisplay.h"
#include "Platform/Wayland/WaylandEventPump.h"
#include "Wallpaper/Hosting/HostPlatform.h"
#include "Wallpaper/Hosting/Wayland/WaylandScreenList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using platform::WaylandDisplay;
using testing::DesktopSession;
using testing::HeadlessSway;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class WaylandOutputsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HeadlessSway::installed()) return;
        sway_ = std::make_unique<HeadlessSway>();
        // Two outputs side by side, the second one larger and drawn at twice the scale.
        if (!sway_->start(2, {"output HEADLESS-1 mode 640x480 position 0 0",
                              "output HEADLESS-2 mode 1280x720 position 640 0 scale 2"},
                          why_))
            sway_.reset();
    }
    static void TearDownTestSuite() { sway_.reset(); }

    void SetUp() override {
        if (!HeadlessSway::installed()) GTEST_SKIP() << "sway is not installed (scripts/setup installs it)";
        ASSERT_TRUE(sway_) << "headless sway did not start: " << why_;
    }

    static std::unique_ptr<HeadlessSway> sway_;
    static std::string why_;
};

std::unique_ptr<HeadlessSway> WaylandOutputsTest::sway_;
std::string WaylandOutputsTest::why_;

TEST_F(WaylandOutputsTest, SeesWhatTheCompositorOffersAndItsOutputsAsScreens) {
    auto connected = WaylandDisplay::connect(sway_->socket());
    ASSERT_TRUE(connected) << connected.error().message;
    WaylandDisplay& display = *connected.value();
    EXPECT_TRUE(display.offers(WaylandDisplay::layerShellInterface));
    EXPECT_TRUE(display.offers(WaylandDisplay::foreignToplevelInterface));
    EXPECT_TRUE(display.offers(WaylandDisplay::xdgOutputInterface));
    EXPECT_FALSE(display.offers("no_such_interface_v1"));

    auto outputs = display.outputs();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, "HEADLESS-1");
    EXPECT_EQ((std::array{outputs[0].x, outputs[0].y, outputs[0].width, outputs[0].height}),
              (std::array{0, 0, 640, 480}));
    EXPECT_EQ(outputs[0].scale, 1);
    // xdg-output's logical size is the mode's in points.
    EXPECT_EQ(outputs[1].name, "HEADLESS-2");
    EXPECT_EQ((std::array{outputs[1].x, outputs[1].y, outputs[1].width, outputs[1].height}),
              (std::array{640, 0, 640, 360}));
    EXPECT_EQ((std::array{outputs[1].pixelWidth, outputs[1].pixelHeight}), (std::array{1280, 720}));
    EXPECT_EQ(outputs[1].scale, 2);

    WaylandScreenList list(display);
    auto screens = list.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, (ScreenInfo::Rect{0, 0, 640, 480}));
    // Screen points grow upwards from the bottom of the primary: the shorter output's bottom edge is 120 up.
    EXPECT_EQ(screens[1].frame, (ScreenInfo::Rect{640, 120, 640, 360}));
    EXPECT_EQ(screens[1].scale, 2);
    EXPECT_EQ(screens[1].displayNumber, platform::DesktopProbe::displayNumberFor("HEADLESS-2"));
}

TEST_F(WaylandOutputsTest, OutputsThatComeAndChangeReachTheScreenListFromTheEventLoop) {
    auto connected = WaylandDisplay::connect(sway_->socket());
    ASSERT_TRUE(connected) << connected.error().message;
    WaylandDisplay& display = *connected.value();
    WaylandScreenList list(display);
    int changes = 0;
    list.setOnChange([&changes] { ++changes; });
    bool lost = false;
    platform::WaylandEventPump pump(display, [&lost] { lost = true; });
    auto named = [&list](const std::string& name) -> std::optional<ScreenInfo> {
        for (const ScreenInfo& screen : list.screens())
            if (screen.name == name) return screen;
        return std::nullopt;
    };

    sway_->message({"create_output"});
    ASSERT_TRUE(DesktopSession::runUntil([&] { return named("HEADLESS-3").has_value(); }, 10s))
        << sway_->message({"-t", "get_outputs"});
    EXPECT_GE(changes, 1);

    const int before = changes;
    sway_->message({"output", "HEADLESS-3", "mode", "800x600", "position", "0", "480"});
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            auto screen = named("HEADLESS-3");
            return screen && screen->frame == ScreenInfo::Rect{0, -600, 800, 600};
        },
        10s));
    EXPECT_GT(changes, before);

    // Sway 1.7 keeps a disabled output's global, so the compositor of the next test takes one away.
    EXPECT_EQ(list.screens().size(), 3u);
    EXPECT_FALSE(lost);
}

TEST_F(WaylandOutputsTest, ThePlatformIsChosenFromWaylandDisplayAndWhatTheCompositorOffers) {
    {
        ScopedEnvironment wayland("WAYLAND_DISPLAY", sway_->socket().c_str());
        HostPlatform chosen = HostPlatform::detect(false);
        EXPECT_EQ(chosen.kind, HostPlatform::Kind::waylandLayerShell);
        EXPECT_TRUE(chosen.facts.offersForeignToplevel);
        EXPECT_FALSE(chosen.needsNotice());
        // Forced, the compositor is not even asked.
        HostPlatform forced = HostPlatform::detect(true);
        EXPECT_EQ(forced.kind, HostPlatform::Kind::x11);
        EXPECT_FALSE(forced.facts.compositorAnswered);
    }
    {
        // A session whose compositor has gone away runs the X11 way.
        const std::string gone = sway_->socket() + "-gone";
        ScopedEnvironment wayland("WAYLAND_DISPLAY", gone.c_str());
        HostPlatform chosen = HostPlatform::detect(false);
        EXPECT_EQ(chosen.kind, HostPlatform::Kind::x11);
        EXPECT_TRUE(chosen.facts.waylandSession);
        EXPECT_FALSE(chosen.facts.compositorAnswered);
    }
    {
        ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_EQ(HostPlatform::detect(false).facts, HostPlatform::Facts{});
    }
}

// A desktop that offers neither the background layer nor xdg-output, as GNOME's does not offer the first.
TEST(WaylandWithoutLayerShellTest, OutputsGoAwayAndTheUserIsToBeToldTheMeadowStaysStill) {
    testing::FakeCompositor compositor;
    ASSERT_FALSE(compositor.socket().empty());
    compositor.addOutput({"DP-1", 0, 0, 1920, 1080, 1});
    compositor.addOutput({"DP-2", 960, -1080, 3840, 2160, 2});

    auto connected = WaylandDisplay::connect(compositor.socket());
    ASSERT_TRUE(connected) << connected.error().message;
    WaylandDisplay& display = *connected.value();
    EXPECT_FALSE(display.offers(WaylandDisplay::layerShellInterface));
    EXPECT_FALSE(display.offers(WaylandDisplay::xdgOutputInterface));
    WaylandScreenList list(display);
    auto screens = list.screens();
    ASSERT_EQ(screens.size(), 2u);
    // Without xdg-output, the logical size is the mode's over the scale.
    EXPECT_EQ(screens[1].name, "DP-2");
    EXPECT_EQ(screens[1].frame, (ScreenInfo::Rect{960, 1080, 1920, 1080}));

    int changes = 0;
    list.setOnChange([&changes] { ++changes; });
    platform::WaylandEventPump pump(display);
    compositor.removeOutput("DP-1");
    ASSERT_TRUE(DesktopSession::runUntil([&] { return list.screens().size() == 1; }, 10s));
    EXPECT_EQ(changes, 1);
    // The one left is primary now, and the points are measured from it.
    EXPECT_EQ(list.screens()[0].frame, (ScreenInfo::Rect{0, 0, 1920, 1080}));

    ScopedEnvironment wayland("WAYLAND_DISPLAY", compositor.socket().c_str());
    HostPlatform chosen = HostPlatform::detect(false);
    EXPECT_EQ(chosen.kind, HostPlatform::Kind::waylandWithoutLayerShell);
    EXPECT_TRUE(chosen.needsNotice());
}

} // namespace
} // namespace fernlow::wallpaper
