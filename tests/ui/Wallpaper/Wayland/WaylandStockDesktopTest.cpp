// The desktop meadow on a Sway set up as people install it: its own wallpaper program (swaybg) running on the
// background layer and its bar. The meadow shows over the wallpaper and under the bar, is opaque whatever colour
// lies behind it, bakes on the bake thread while the main loop answers, and a compositor that ends is the session
// ending, not a fault.

#include "ui/DesktopSession.h"
#include "ui/SeedMeadow.h"
#include "ui/Wallpaper/Wayland/HeadlessSway.h"

#include "Platform/CapturedLog.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Render/Bake/BakeThread.h"
#include "Render/Gpu/GPUOptions.h"
#include "Render/Bake/PlateCache.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Bake/GpuMeadowBakery.h"
#include "Wallpaper/Hosting/Wayland/LayerSurfaceRole.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"
#include "Wallpaper/Hosting/Wayland/WaylandHostSurface.h"
#include "Wallpaper/Hosting/Wayland/WaylandScreenList.h"
#include "Wallpaper/Hosting/Wayland/WaylandWallpaperDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace fernlow::wallpaper {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::HeadlessSway;

// One output's pixels as grim takes them, RGB rows from the top left.
struct Grab {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    std::size_t colours(int fromRow, int toRow) const {
        std::vector<std::uint32_t> seen;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = at(x, y);
                seen.push_back(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
            }
        std::sort(seen.begin(), seen.end());
        return static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
    }
};

Grab grab(const HeadlessSway& sway, const std::string& output) {
    Grab picture;
    const std::string command = "WAYLAND_DISPLAY='" + sway.socket() + "' grim -t ppm -o " + output + " - 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return picture;
    int width = 0, height = 0, maximum = 0;
    if (std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255) {
        std::fgetc(pipe);
        std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
        if (std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
            picture.width = width;
            picture.height = height;
            picture.rgb = std::move(rgb);
        }
    }
    ::pclose(pipe);
    return picture;
}

// The share of pixels of the rows from `fromRow` (to the bottom, or to `toRow`) whose colour is the given one, give
// or take a little.
double shareOf(const Grab& picture, int fromRow, unsigned char r, unsigned char g, unsigned char b, int toRow = -1) {
    long same = 0, all = 0;
    for (int y = fromRow; y < (toRow < 0 ? picture.height : toRow); ++y)
        for (int x = 0; x < picture.width; ++x, ++all) {
            const unsigned char* p = picture.at(x, y);
            if (std::abs(p[0] - r) < 6 && std::abs(p[1] - g) < 6 && std::abs(p[2] - b) < 6) ++same;
        }
    return all ? static_cast<double>(same) / static_cast<double>(all) : 0;
}

// The rows swaybar takes at the top of the output, with its default height for the test's font; the meadow is
// measured below them.
constexpr int barRows = 40;

class WaylandStockDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HeadlessSway::installed() || !installed("swaybg")) return;
        sway_ = std::make_unique<HeadlessSway>();
        // Sway's own defaults as Debian ships them: the wallpaper through swaybg, a bar at the top.
        if (!sway_->start(1,
                          {"output HEADLESS-1 mode 480x300 position 0 0",
                           // The outputs a test plugs in later, small so that their bakes stay short.
                           "output HEADLESS-2 mode 240x150 position 480 0",
                           "output HEADLESS-3 mode 240x150 position 720 0", "output * bg #000000 solid_color",
                           "default_border none", "bar {", "  position top", "}"},
                          why_)) {
            sway_.reset();
        }
    }
    static void TearDownTestSuite() { sway_.reset(); }

    static bool installed(const std::string& program) {
        return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
    }

    void SetUp() override {
        if (!HeadlessSway::installed() || !installed("swaybg"))
            GTEST_SKIP() << "sway or swaybg is not installed (scripts/setup installs them)";
        ASSERT_TRUE(sway_) << "headless sway did not start: " << why_;
        // The wallpaper program is up and has drawn before the meadow comes.
        ASSERT_TRUE(DesktopSession::runUntil(
            [] { return shareOf(grab(*sway_, "HEADLESS-1"), barRows, 0, 0, 0) > 0.95; }, 20s))
            << "swaybg's black never showed";
    }

    void TearDown() override {
        if (desktop_) desktop_->controller().stop();
        desktop_.reset();
        sway_->message({"output", "*", "bg", "#000000", "solid_color"});
    }

    // The desktop put together as the program does, each screen's meadow found in the cache (a one-pass bake).
    void startMeadow() {
        defaults_.set("welcomed", platform::DefaultsValue(true));
        WaylandWallpaperDesktop::Options options;
        options.systemEvents = &events_;
        options.usage = &usage_;
        options.socket = sway_->socket();
        auto made = WaylandWallpaperDesktop::make(settings_, options);
        ASSERT_TRUE(made) << made.error().message;
        desktop_ = std::move(made).value();
        const scene::Theme& theme = desktop_->controller().theme();
        WaylandScreenList screens(desktop_->display());
        for (const ScreenInfo& screen : screens.screens()) testing::seedMeadow(desktop_->gpu(), theme, screen);
        desktop_->controller().start();
        ASSERT_EQ(desktop_->controller().hosts().size(), 1u);
        ASSERT_TRUE(DesktopSession::runUntil(
            [this] {
                const auto& [display, host] = *desktop_->controller().hosts().begin();
                WaylandHostSurface* surface = desktop_->surface(display);
                return host->isRevealed() && surface && surface->framesAnswered() >= 3;
            },
            120s));
    }

    WaylandHostSurface& meadow() const { return *desktop_->surface(desktop_->controller().hosts().begin()->first); }

    // Gives the wallpaper program another colour: Sway starts a new swaybg for it.
    void wallpaper(const char* colour) { sway_->message({"output", "*", "bg", colour, "solid_color"}); }

    static std::unique_ptr<HeadlessSway> sway_;
    static std::string why_;
    platform::MemoryDefaults defaults_;
    scene::Settings settings_{defaults_};
    scene::WallpaperUsage usage_{defaults_};
    platform::ScriptedSystemEvents events_;
    std::shared_ptr<WaylandWallpaperDesktop> desktop_;
};

std::unique_ptr<HeadlessSway> WaylandStockDesktopTest::sway_;
std::string WaylandStockDesktopTest::why_;

TEST_F(WaylandStockDesktopTest, TheMeadowShowsOverTheWallpaperProgramAndUnderTheBar) {
    startMeadow();
    auto* role = dynamic_cast<LayerSurfaceRole*>(&meadow().role());
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->layer(), LayerSurfaceRole::Layer::bottom);
    // The meadow, not swaybg's black: many colours, little of them black.
    Grab picture = grab(*sway_, "HEADLESS-1");
    ASSERT_EQ(picture.width, 480);
    EXPECT_GT(picture.colours(barRows, picture.height), 200u);
    EXPECT_LT(shareOf(picture, barRows, 0, 0, 0), 0.05);
    // The bar keeps its place over it: its first rows are mostly the bar's black, not the meadow's sky.
    EXPECT_GT(shareOf(picture, 0, 0, 0, 0, 4), 0.5);

    // A wallpaper program started again (a new picture chosen) stays behind the meadow.
    wallpaper("#3050ff");
    DesktopSession::run(1s);
    picture = grab(*sway_, "HEADLESS-1");
    EXPECT_GT(picture.colours(barRows, picture.height), 200u);
    EXPECT_LT(shareOf(picture, barRows, 0x30, 0x50, 0xff), 0.05);
}

TEST_F(WaylandStockDesktopTest, TheMeadowReadsTheSameOverBlackAndOverWhite) {
    startMeadow();
    DesktopSession::run(500ms);
    const Grab overBlack = grab(*sway_, "HEADLESS-1");
    wallpaper("#ffffff");
    DesktopSession::run(1500ms);
    const Grab overWhite = grab(*sway_, "HEADLESS-1");
    ASSERT_EQ(overBlack.width, overWhite.width);
    ASSERT_EQ(overBlack.height, overWhite.height);
    ASSERT_GT(overBlack.width, 0);
    // The sheep, the clouds and the grass in its breeze move between the two pictures, as much darker as lighter.
    // Where the meadow let the colour behind it through, a pixel only turns lighter, toward the white behind it.
    long differ = 0, all = 0;
    double brightnessBlack = 0, brightnessWhite = 0;
    for (int y = barRows; y < overBlack.height; ++y)
        for (int x = 0; x < overBlack.width; ++x, ++all) {
            const unsigned char* a = overBlack.at(x, y);
            const unsigned char* b = overWhite.at(x, y);
            if ((b[0] - a[0]) + (b[1] - a[1]) + (b[2] - a[2]) > 24) ++differ;
            brightnessBlack += a[0] + a[1] + a[2];
            brightnessWhite += b[0] + b[1] + b[2];
        }
    EXPECT_LT(static_cast<double>(differ) / static_cast<double>(all), 0.15)
        << differ << " of " << all << " pixels turned lighter with the white behind the meadow";
    EXPECT_NEAR(brightnessWhite / (3.0 * static_cast<double>(all)), brightnessBlack / (3.0 * static_cast<double>(all)),
                8.0);
}

TEST_F(WaylandStockDesktopTest, ABakeRunsOnTheBakeThreadOfTheWaylandContextWhileTheMainLoopAnswers) {
    startMeadow();
    const std::filesystem::path plates = DesktopSession::folder() + "/wayland-bake-plates";
    render::PlateCache::setRoot(plates);
    platform::CapturedLog log;
    platform::Log::setShared(&log);

    render::BakeSettings settings;
    settings.width = 320;
    settings.height = 180;
    settings.passes = 2;
    platform::RunLoop& loop = platform::RunLoop::main();
    GpuMeadowBakery bakery(desktop_->gpu(), loop);
    std::shared_ptr<MeadowBake> bake = bakery.start(settings, scene::Theme::standard());
    ASSERT_TRUE(bakery.bakeThread()) << "no bake thread on the Wayland context";
    EXPECT_FALSE(bakery.bakeThread()->unavailable());

    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    double worstGap = 0;
    const auto tick = loop.every(0.05, [&] {
        const Clock::time_point now = Clock::now();
        worstGap = std::max(worstGap, std::chrono::duration<double>(now - last).count());
        last = now;
    });
    // The meadow stops (the screens sleep) so that the timer measures the bake alone: the meadow's own frames on
    // the software rasteriser would share the main loop and the processors with it.
    events_.send(platform::SystemEvents::Event::sleep);
    DesktopSession::run(200ms);
    int passes = 0;
    std::function<void()> feed = [&] {
        if (bake->isComplete()) return;
        ASSERT_TRUE(bake->encodePass([&] {
            ++passes;
            feed();
        }));
    };
    const Clock::time_point start = Clock::now();
    feed();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.05)
        << "the pass ran in the caller, not on the bake thread";
    last = Clock::now();
    EXPECT_TRUE(DesktopSession::runUntil([&] { return bake->isComplete(); }, 240s));
    loop.cancel(tick);
    EXPECT_EQ(passes, settings.passes);
    EXPECT_LT(worstGap, 0.25) << "a 50 ms timer fired late while the bake ran";
    const render::Meadow baked = bake->meadow();
    ASSERT_TRUE(baked.plate);
    EXPECT_EQ(baked.plate->width(), settings.width);
    EXPECT_EQ(log.count("baked on the main thread"), 0u);
    bake.reset();
    bakery.bakeThread()->waitUntilIdle();
    events_.send(platform::SystemEvents::Event::wake);
    platform::Log::setShared(nullptr);
    render::PlateCache::setRoot(std::nullopt);
}

// Outputs plugged in while the meadow runs: each gets a compositor of its own, so that the outputs added stay out of
// the other tests' desktop.
class WaylandStockDesktopOutputsTest : public WaylandStockDesktopTest {
protected:
    void TearDown() override {
        WaylandStockDesktopTest::TearDown();
        ScreenHost::bakePasses.reset();
        platform::Log::setShared(nullptr);
        render::PlateCache::setRoot(std::nullopt);
    }

    ScreenHost* hostOn(const std::string& output) const {
        for (const auto& [display, host] : desktop_->controller().hosts())
            if (host->screen().name == output) return host.get();
        return nullptr;
    }
};

TEST_F(WaylandStockDesktopOutputsTest, OutputsPluggedInDuringABakeAreQueuedBakedOffTheMainThreadAndShown) {
    startMeadow();
    ASSERT_EQ(desktop_->gpu()->compositionPath(), render::CompositionPath::flat);
    // No plate for the new outputs is found: each one is baked, a few passes long.
    render::PlateCache::setRoot(DesktopSession::folder() + "/wayland-plugged-plates");
    ScreenHost::bakePasses = 3;
    platform::CapturedLog log;
    platform::Log::setShared(&log);

    platform::RunLoop& loop = platform::RunLoop::main();
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    double worstGap = 0;
    const auto tick = loop.every(0.05, [&] {
        const Clock::time_point now = Clock::now();
        worstGap = std::max(worstGap, std::chrono::duration<double>(now - last).count());
        last = now;
    });
    const long firstFramesBefore = meadow().framesAnswered();

    sway_->message({"create_output"});
    ASSERT_TRUE(DesktopSession::runUntil([&] { return hostOn("HEADLESS-2") != nullptr; }, 20s))
        << "the plugged-in output got no host; " << desktop_->controller().hosts().size() << " hosts";
    ASSERT_TRUE(DesktopSession::runUntil([&] { return hostOn("HEADLESS-2")->isBaking(); }, 20s))
        << "revealed " << hostOn("HEADLESS-2")->isRevealed() << ", progress "
        << hostOn("HEADLESS-2")->bakeProgress().value_or(-1) << ", queue " << desktop_->controller().bakeQueue().size();
    // The third comes while the second bakes, and waits in line behind it.
    sway_->message({"create_output"});
    bool thirdWaited = false;
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            ScreenHost* third = hostOn("HEADLESS-3");
            ScreenHost* second = hostOn("HEADLESS-2");
            if (third && second && second->isBaking() && desktop_->controller().bakeQueue().size() == 2)
                thirdWaited = true;
            return third != nullptr;
        },
        20s));
    EXPECT_TRUE(thirdWaited) << "the second output's bake ended before the third came";

    long firstFramesDuringBake = 0;
    // Two bakes of a few passes take about ten seconds alone; the wait is long because the suite shares the
    // rasteriser's cores with every other test, and the bake runs at a lower priority than they do.
    ASSERT_TRUE(DesktopSession::runUntil(
        [&] {
            ScreenHost* second = hostOn("HEADLESS-2");
            if (second && !second->isRevealed()) firstFramesDuringBake = meadow().framesAnswered() - firstFramesBefore;
            ScreenHost* third = hostOn("HEADLESS-3");
            return second && third && second->isRevealed() && third->isRevealed();
        },
        90s))
        << "a plugged-in output was never revealed";
    loop.cancel(tick);
    // The first output's meadow kept drawing and the main loop kept answering while the others baked.
    EXPECT_GE(firstFramesDuringBake, 2) << "the first output's meadow froze during the bake";
    // Making a host and revealing it cost the main loop a few hundred milliseconds with three meadows drawing on the
    // software rasteriser; a bake pass in the main loop would stop it for far longer, and the log would say so.
    EXPECT_LT(worstGap, 1.0) << "a 50 ms timer fired late while the new outputs baked";
    EXPECT_EQ(log.count("baked on the main thread"), 0u);
    // An output shows its bake's draft before the bake ends; the finished meadows follow, and the queue drains.
    EXPECT_TRUE(DesktopSession::runUntil([&] { return desktop_->controller().bakeQueue().size() == 0; }, 90s));
    EXPECT_EQ(desktop_->controller().bakeQueue().size(), 0u);

    // What a person sees on the new outputs is the meadow, not an empty black output; the first one still shows it.
    for (const char* output : {"HEADLESS-2", "HEADLESS-3", "HEADLESS-1"}) {
        ASSERT_TRUE(DesktopSession::runUntil(
            [&] {
                const Grab picture = grab(*sway_, output);
                return picture.width > 0 && shareOf(picture, barRows, 0, 0, 0) < 0.05;
            },
            10s))
            << output << " shows no meadow";
        const Grab picture = grab(*sway_, output);
        EXPECT_EQ(picture.width, std::string(output) == "HEADLESS-1" ? 480 : 240) << output;
        EXPECT_GT(picture.colours(barRows, picture.height), 150u) << output;
    }
}

} // namespace
} // namespace fernlow::wallpaper
