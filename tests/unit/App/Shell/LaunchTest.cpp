#include "unit/App/AppTestSupport.h"

#include "App/Shell/Launch.h"
#include "App/Account/Commerce.h"
#include "Circle/Hub/CircleHub.h"
#include "Scene/Factory/SceneFactory.h"
#include "Scene/Pasture/Simulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fernlow::app {
namespace {

using Mood = circle::CircleMember::Mood;

circle::CircleMember member(const std::string& id) {
    circle::CircleMember m;
    m.id = id;
    m.name = id;
    m.timeZone = "UTC";
    m.updated = 1.7e9;
    return m;
}

// The program's folders in a temporary one, and the one application object.
void inFolder(const platform::testing::TemporaryFolder& home) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        ::setenv(name, home.path().c_str(), 1);
    }
    testing::application();
}

// The program's own start-up, with its folders in a temporary one, joins the pasture scenes it makes to the hub: a
// mood the user picks in a scene made with the launch's reports reaches the hooks the hub installs in its play port.
TEST(Launch, ThePastureScenesReportToTheHubsPlayPort) {
    platform::testing::TemporaryFolder home;
    inFolder(home);
    const std::vector<std::string> arguments{"fernlow"};
    Launch launch(LaunchOptions::parse(arguments));

    const std::shared_ptr<circle::PlayPort>& hubPort = circle::CircleHub::sharedEnvironment().play;
    ASSERT_TRUE(hubPort) << "the launch gives the hub its play port";
    ASSERT_TRUE(launch.sceneReports());
    std::vector<Mood> heard;
    circle::PlayPort::Hooks hooks;
    hooks.myMood = [&](Mood mood) { heard.push_back(mood); };
    hubPort->installHooks(std::move(hooks));

    std::unique_ptr<scene::LiveScene> made =
        scene::makeLiveScene({1440, 900}, scene::Theme::golden(), 3, launch.sceneReports());
    auto* pasture = dynamic_cast<scene::Simulation*>(made.get());
    ASSERT_NE(pasture, nullptr);
    circle::CircleSnapshot snapshot;
    snapshot.me = "me";
    snapshot.members = {member("me"), member("amy")};
    pasture->members().setCircleEpoch(1.7e9);
    pasture->applyCircle(snapshot);
    pasture->menu().open(pasture->player("me"));
    pasture->chooseMenuItem(scene::SheepChoice::status(Mood::busy), nullptr);
    EXPECT_EQ(heard, std::vector<Mood>{Mood::busy});
}

// A preview must leave the user's saved sign-in and browser alone, and a full start must not: the start-up tells the
// process's account session which it is before anything starts the session.
class LaunchPreview : public ::testing::TestWithParam<bool> {};

TEST_P(LaunchPreview, TheAccountSessionIsAPreviewExactlyWhenTheProgramIs) {
    platform::testing::TemporaryFolder home;
    inFolder(home);
    std::vector<std::string> arguments{"fernlow"};
    if (GetParam()) arguments.emplace_back("--preview-only");
    Launch launch(LaunchOptions::parse(arguments));
    EXPECT_EQ(Commerce::shared().previewOnly(), GetParam());
    EXPECT_FALSE(Commerce::shared().isStarted()) << "told before the session starts";
}

INSTANTIATE_TEST_SUITE_P(Launch, LaunchPreview, ::testing::Bool());

} // namespace
} // namespace fernlow::app
