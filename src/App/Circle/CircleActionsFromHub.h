/*
 * Connects CircleActions to a hub by replacing its members with lambdas that ask the hub at the
 * moment they are invoked, so no state is cached here. The lambdas hold the hub by reference, and
 * the hub must therefore outlive every later use of the actions. The mode, the visitors, the nudge
 * and the result of joining are rebuilt as the actions' own types. Members that are not assigned,
 * such as joinLink, startPasture, exchange and those of the account, keep what they held before
 * the call.
 */
#pragma once

#include "App/Circle/CircleActions.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fernlow::app {

// Fills the actions from the pasture hub: every state read and operation goes straight to it. A template over the
// hub's type, so that the interface does not depend on the hub's headers; the application instantiates it once
// at launch with the process's hub.
template <class Hub> void fillFromHub(CircleActions& actions, Hub& hub) {
    using Kind = decltype(hub.mode().kind);
    actions.mode = [&hub] {
        switch (hub.mode().kind) {
        case Kind::off: return CircleActions::Mode::off;
        case Kind::cloud: return CircleActions::Mode::cloud;
        case Kind::relay: return CircleActions::Mode::relay;
        case Kind::folder: return CircleActions::Mode::folder;
        case Kind::play: return CircleActions::Mode::play;
        }
        // Reached only if the hub's kind holds a value outside the five cases. The switch has no
        // default, so a compiler can warn when a new kind is added without a case.
        return CircleActions::Mode::off;
    };
    actions.isOwner = [&hub] { return hub.isOwner(); };
    actions.working = [&hub] { return hub.working(); };
    // The explicit optional gives the type the actions promise, whether the hub returns a plain
    // value or an optional one.
    actions.problem = [&hub] { return std::optional<std::string>(hub.problem()); };
    actions.pairing = [&hub] { return std::optional<circle::Pairing>(hub.pairing()); };
    actions.pendingInvitation = [&hub] { return std::optional<circle::Pairing>(hub.pendingInvitation()); };
    actions.snapshot = [&hub] { return circle::CircleSnapshot(hub.snapshot()); };
    actions.hasLedger = [&hub] { return hub.ledger() != nullptr; };
    actions.reconnecting = [&hub] { return hub.reconnecting(); };
    actions.pausedLink = [&hub] { return hub.pausedLink(); };
    actions.connected = [&hub] { return hub.connected(); };
    actions.connectionState = [&hub] { return hub.connectionState(); };
    actions.companionIsOnline = [&hub](const std::string& member) { return hub.companionIsOnline(member); };
    actions.live = [&hub] { return std::shared_ptr<circle::LiveLink>(hub.live()); };
    actions.visitors = [&hub] {
        std::vector<CircleActions::Visitor> visitors;
        // Copied field by field, since the hub's visitor type need not be the actions' one. The
        // hub's order is kept, and CircleMenu takes the time it shows from the first entry.
        for (const auto& visitor : hub.visitors()) visitors.push_back({visitor.member, visitor.at});
        return visitors;
    };
    actions.lastNudgeToMe = [&hub] {
        std::optional<CircleActions::NudgeToMe> nudge;
        if (auto last = hub.lastNudgeToMe()) nudge = CircleActions::NudgeToMe{last->from, last->at};
        return nudge;
    };
    actions.mood = [&hub] { return hub.mood(); };
    actions.readReceipts = [&hub] { return hub.readReceipts(); };
    actions.name = [&hub] { return hub.name(); };
    actions.playStatus = [&hub] { return hub.playStatus(); };
    actions.relayStatus = [&hub] { return hub.relayStatus(); };
    actions.relayTitle = [&hub] { return std::optional<std::string>(hub.relayTitle()); };
    actions.canUseICloud = [&hub] { return hub.canUseICloud(); };
    actions.invalidRecord = [&hub] { return hub.invalidRecord(); };

    actions.setMood = [&hub](circle::CircleMember::Mood mood) { hub.setMood(mood); };
    actions.setReadReceipts = [&hub](bool on) { hub.setReadReceipts(on); };
    actions.setName = [&hub](const std::string& name) { hub.setName(name); };
    actions.poke = [&hub](const std::string& member) { hub.poke(member); };
    actions.repairLink = [&hub] { hub.repairLink(); };
    actions.activatePair = [&hub](const circle::Pairing& pairing) { hub.activatePair(pairing); };

    actions.inviteToRelay = [&hub](std::function<void(std::optional<std::string>)> done) {
        hub.inviteToRelay(std::move(done));
    };
    actions.join = [&hub](const std::string& code, std::function<void(std::optional<CircleActions::Joined>)> done) {
        // The parameter is auto because the hub's own enum is not named here; its duo value is
        // found through the optional's value_type. Whatever else the hub reports as joined counts
        // as a pasture, and no value stays no value.
        hub.join(code, [done = std::move(done)](auto joined) {
            if (!joined) return done(std::nullopt);
            done(*joined == decltype(joined)::value_type::duo ? CircleActions::Joined::duo
                                                                : CircleActions::Joined::pasture);
        });
    };
    actions.leave = [&hub](std::function<void()> done) { hub.leave(std::move(done)); };
}

} // namespace fernlow::app
