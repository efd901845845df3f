/*
 * Builds the set of actions that stands for no pasture and no account, and keeps the process's one
 * shared set, which starts out as that. none() gives every member a callable, so callers can
 * invoke them without testing for empty. Its reads return fixed values at once, while the
 * operations that take a completion post a failed or empty result to the main loop, which
 * therefore has to exist by the time one is called. The three queries at the end ask mode() on
 * each call, so they follow whatever has been wired in since.
 */
#include "App/Circle/CircleActions.h"

#include <QWidget>
#include "Platform/RunLoop.h"
#include "SceneBase/Text.h"

namespace fernlow::app {

namespace {

platform::Error unavailable() {
    return platform::Error(scene::L("共享牧场暂时不可用。", "The shared pasture is not available right now."));
}

// Completions always arrive on a later turn of the main loop, as the hub's would.
template <class Done, class Value> void later(Done done, Value value) {
    // Both are moved into the posted task, which is mutable so that the value can be moved on to
    // done. done is called without a test for empty, so it must hold a function.
    platform::RunLoop::main().post([done = std::move(done), value = std::move(value)]() mutable { done(std::move(value)); });
}

} // namespace

CircleActions& CircleActions::shared() {
    // The account session installs its reads when it is made; the application wires the rest at launch.
    static CircleActions* actions = new CircleActions(none());
    return *actions;
}

// A member added to CircleActions needs a default here as well, since calling an empty
// std::function throws.
CircleActions CircleActions::none() {
    CircleActions a;
    a.mode = [] { return Mode::off; };
    a.isOwner = [] { return false; };
    a.working = [] { return false; };
    a.problem = [] { return std::optional<std::string>(); };
    a.pairing = [] { return std::optional<circle::Pairing>(); };
    a.pendingInvitation = [] { return std::optional<circle::Pairing>(); };
    a.snapshot = [] { return circle::CircleSnapshot::empty(); };
    a.hasLedger = [] { return false; };
    a.reconnecting = [] { return false; };
    a.pausedLink = [] { return false; };
    a.connected = [] { return false; };
    a.connectionState = [] { return circle::ConnectionState::pairing; };
    a.companionIsOnline = [](const std::string&) { return false; };
    a.live = [] { return std::shared_ptr<circle::LiveLink>(); };
    a.visitors = [] { return std::vector<Visitor>(); };
    a.lastNudgeToMe = [] { return std::optional<NudgeToMe>(); };
    a.mood = [] { return circle::CircleMember::Mood::calm; };
    // The one yes-or-no state that starts as true, so the menu shows its receipts item ticked.
    a.readReceipts = [] { return true; };
    a.name = [] { return std::string(); };
    a.playStatus = [] { return circle::title(circle::ConnectionState::pairing); };
    a.relayStatus = [] { return circle::title(circle::ConnectionState::pairing); };
    a.relayTitle = [] { return std::optional<std::string>(); };
    a.canUseICloud = [] { return false; };
    a.expectsInviteOnly = [] { return false; };
    a.invalidRecord = [] { return false; };
    a.pathOffline = [] { return std::optional<bool>(); };

    a.setMood = [](circle::CircleMember::Mood) {};
    a.setReadReceipts = [](bool) {};
    a.setName = [](const std::string&) {};
    a.poke = [](const std::string&) {};
    a.repairLink = [] {};
    a.activatePair = [](const circle::Pairing&) {};

    a.inviteToRelay = [](std::function<void(std::optional<std::string>)> done) {
        later(std::move(done), std::optional<std::string>());
    };
    a.join = [](const std::string&, std::function<void(std::optional<Joined>)> done) {
        later(std::move(done), std::optional<Joined>());
    };
    a.joinLink = [](const std::string&, Progress, std::function<void(bool)> done) { later(std::move(done), false); };
    a.startPasture = [](Progress, std::function<void(std::optional<Share>)> done) {
        later(std::move(done), std::optional<Share>());
    };
    a.leave = [](std::function<void()> done) {
        // An empty completion is allowed here, as CircleMenu::stopPlay() passes one. later() would
        // not fit, since it hands its completion a value.
        if (done) platform::RunLoop::main().post(std::move(done));
    };
    a.exchange = [](std::function<void(platform::Result<circle::Pairing>)> done) {
        later(std::move(done), platform::Result<circle::Pairing>(unavailable()));
    };
    a.sharePicker = [](const Share&) { return false; };

    a.signedIn = [] { return false; };
    a.accountBusy = [] { return false; };
    a.account = [] { return std::optional<std::string>(); };
    a.accountRequest = [](const std::string&, const std::string&, const std::string&,
                          std::function<void(platform::Result<void>)> done) {
        later(std::move(done), platform::Result<void>(unavailable()));
    };
    a.invitation = [](const std::string&, const std::string&, std::function<void(platform::Result<void>)> done) {
        later(std::move(done), platform::Result<void>(unavailable()));
    };
    a.makeInvitationWindow = [](CircleMenu&, bool) -> QWidget* { return nullptr; };
    return a;
}

// Holds for a pair and a folder pasture as well, as only off is excluded.
bool CircleActions::isInPasture() const { return mode() != Mode::off; }

bool CircleActions::usingRelay() const { return mode() == Mode::relay; }

bool CircleActions::usingCloud() const { return mode() == Mode::cloud; }

} // namespace fernlow::app
