/*
 * Follows a screen host from its reveal to a reported still, with the clock, the bake passes and
 * the surface's answers all moved by the test. Once revealed, the host waits a delay and asks its
 * surface for a still; the returned pixels are encoded, and the path is reported through the loop.
 * A test therefore advances the loop, answers the request, waits for the encoding and runs the
 * loop again, in that order.
 */
#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include "Wallpaper/DesktopPicture/DesktopPicture.h"
#include "unit/Platform/ScopedEnvironment.h"
#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace fernlow::wallpaper {
namespace {

using testing::HostWorld;
using testing::screenInfo;

struct StillWorld : HostWorld {
    StillWorld() : data("XDG_DATA_HOME", home.path().string()) {
        screens.list = {screenInfo(1, 320, 200)};
        // Reads the flag at every call, so a test can switch the mode after the host is made.
        environment.desktopFollows = [this] { return follows; };
        bakery.passes = 1;
    }

    std::shared_ptr<ScreenHost> revealedHost() {
        auto made = ScreenHost::make(environment, screens.list[0], scene::Theme::standard(), false, {});
        // Hooked up before the loop moves, so that no report goes unheard.
        made->onStill = [this](const std::filesystem::path& still) { reported.push_back(still); };
        while (bakery.finishPass()) loop.advance(ScreenHost::passGap);
        return made;
    }

    // The GPU hands back the oldest still's pixels, and its encoding finishes.
    void finishStill(ScreenHost& host) {
        // Taken off the list before it is answered, so a further request made during the answer
        // cannot disturb it.
        auto request = std::move(surface(1).stills.front());
        surface(1).stills.erase(surface(1).stills.begin());
        request.done(std::vector<std::uint8_t>(static_cast<std::size_t>(request.width) * request.height * 4, 90));
        host.waitForStills();
        // Runs what the finished encoding left for the loop, without moving the clock.
        loop.advance(0);
    }

    platform::testing::TemporaryFolder home;
    platform::testing::ScopedEnvironment data;
    bool follows = true;
    std::vector<std::filesystem::path> reported;
};

TEST(DesktopStillTest, AStillFollowsTheRevealIsWrittenOnceAndThenReusedFromDisk) {
    StillWorld world;
    auto host = world.revealedHost();
    ASSERT_TRUE(host->isRevealed());
    EXPECT_TRUE(world.surface(1).stills.empty()) << "not before the reveal has settled";
    world.loop.advance(ScreenHost::stillDelay);
    ASSERT_EQ(world.surface(1).stills.size(), 1u);
    EXPECT_EQ(world.surface(1).stills[0].width, host->drawableSize().width);
    world.finishStill(*host);
    const auto expected = DesktopPicture::stillURL(scene::Theme::standard(), host->drawableSize().width,
                                                   host->drawableSize().height);
    ASSERT_EQ(world.reported, std::vector<std::filesystem::path>{expected});
    EXPECT_TRUE(std::filesystem::is_regular_file(expected));

    // Reports at once: the second path arrives without the loop being advanced.
    host->makeStill();
    EXPECT_TRUE(world.surface(1).stills.empty()) << "a still on disk is reported, not drawn again";
    EXPECT_EQ(world.reported.size(), 2u);
}

TEST(DesktopStillTest, NothingIsMadeWhileTheModeIsOffAndABusySceneIsWaitedFor) {
    StillWorld world;
    world.follows = false;
    auto host = world.revealedHost();
    world.loop.advance(ScreenHost::stillDelay);
    EXPECT_TRUE(world.surface(1).stills.empty());

    world.follows = true;
    world.scenes.back()->dragging = true;
    host->makeStill();
    // Three retries pass during the drag. The host keeps asking by itself, so one more interval
    // after the drag is enough.
    world.loop.advance(ScreenHost::stillRetry * 3);
    EXPECT_TRUE(world.surface(1).stills.empty()) << "never caught in the middle of a drag";
    world.scenes.back()->dragging = false;
    world.loop.advance(ScreenHost::stillRetry);
    EXPECT_EQ(world.surface(1).stills.size(), 1u);
}

TEST(DesktopStillTest, AHostGoneBeforeItsStillCameBackReportsNothing) {
    StillWorld world;
    auto host = world.revealedHost();
    world.loop.advance(ScreenHost::stillDelay);
    ASSERT_EQ(world.surface(1).stills.size(), 1u);
    // The host owns its surface, so the request must be moved out first; after the reset,
    // surface(1) would refer to a destroyed object.
    auto request = std::move(world.surface(1).stills.front());
    host.reset();
    request.done(std::vector<std::uint8_t>(static_cast<std::size_t>(request.width) * request.height * 4));
    // Gives a late report the chance to run, so that the empty list means something.
    world.loop.advance(0);
    EXPECT_TRUE(world.reported.empty());
}

} // namespace
} // namespace fernlow::wallpaper
