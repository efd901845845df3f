#include "Circle/Hub/ScenePlayPort.h"
#include "Scene/Pasture/Simulation.h"
#include "Scene/Play/PlayBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fernlow::circle {
namespace {

using Mood = CircleMember::Mood;

CircleMember member(const std::string& id) {
    CircleMember m;
    m.id = id;
    m.name = id;
    m.timeZone = "UTC";
    m.updated = 1.7e9;
    return m;
}

// A pasture scene of "me" with the friend "amy", made with the port as what it reports to, as the program makes its
// scenes; the play bus is left without peers again afterwards.
class PortedScene : public ::testing::Test {
protected:
    PortedScene() : scene({1440, 900}, scene::Theme::golden(), 4, port) {
        scene.members().setCircleEpoch(1.7e9);
        CircleSnapshot snapshot;
        snapshot.me = "me";
        snapshot.members = {member("me"), member("amy")};
        scene.applyCircle(snapshot);
    }
    ~PortedScene() override { scene::PlayBus::setPeers({}); }

    std::shared_ptr<ScenePlayPort> port = std::make_shared<ScenePlayPort>();
    scene::Simulation scene;
};

TEST_F(PortedScene, TheHooksTheHubInstallsHearTheScene) {
    // Before the hub starts nothing listens, and the scene's reports go nowhere.
    scene.menu().open(scene.player("me"));
    scene.chooseMenuItem(scene::SheepChoice::status(Mood::happy), nullptr);

    std::vector<std::string> heard;
    PlayPort::Hooks hooks;
    hooks.myMood = [&](Mood mood) { heard.push_back(std::string("mood:") + (mood == Mood::busy ? "busy" : "other")); };
    hooks.openDew = [&](const std::string& id) { heard.push_back("dew:" + id); };
    hooks.tapBack = [&](const std::string& id, const std::string& touch) { heard.push_back("back:" + id + "/" + touch); };
    hooks.touch = [&](const std::string& id) -> std::optional<SceneTouch> {
        heard.push_back("touch:" + id);
        return SceneTouch{"0123456789ab", 2, std::nullopt};
    };
    port->installHooks(std::move(hooks));

    scene.menu().open(scene.player("me"));
    scene.chooseMenuItem(scene::SheepChoice::status(Mood::busy), nullptr);
    scene::PastureReports& reports = *scene.reports();
    reports.openDew("amy");
    reports.tapBack("amy", "0123456789ab");
    const std::optional<scene::PastureReports::TouchReceipt> receipt = reports.touch("amy");
    EXPECT_EQ(heard, (std::vector<std::string>{"mood:busy", "dew:amy", "back:amy/0123456789ab", "touch:amy"}));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->id, "0123456789ab");
    EXPECT_EQ(receipt->count, 2);
}

TEST_F(PortedScene, AMemberTapGoesToTheHubOnceItListensAndPlaysHereBefore) {
    EXPECT_FALSE(port->memberTap("amy")) << "no hub yet: the scene plays the touch itself";
    std::vector<std::string> taps;
    PlayPort::Hooks hooks;
    hooks.memberTap = [&](const std::string& id) { taps.push_back(id); };
    port->installHooks(std::move(hooks));
    EXPECT_TRUE(port->memberTap("amy"));
    EXPECT_EQ(taps, std::vector<std::string>{"amy"});
}

TEST_F(PortedScene, PlaySentThroughThePortIsPlayedHereThenTransmitted) {
    scene::PlayBus::attach(scene);
    scene::PlayBus::setPeers({"amy"});
    std::vector<PlayEvent> sent;
    port->setTransmit([&](const PlayEvent& event) { sent.push_back(event); });

    PlayEvent touch;
    touch.kind = PlayEvent::Kind::tap;
    touch.from = "me";
    touch.to = "amy";
    port->send(touch);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "amy");

    // Without the live link's callback the event stays on this machine.
    port->setTransmit(nullptr);
    port->send(touch);
    EXPECT_EQ(sent.size(), 1u);

    // An event for a member who is not a live peer does nothing at all.
    port->setTransmit([&](const PlayEvent& event) { sent.push_back(event); });
    touch.to = "bo";
    port->send(touch);
    EXPECT_EQ(sent.size(), 1u);
}

} // namespace
} // namespace fernlow::circle
