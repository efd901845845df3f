/*
 * Lets tests drive circle code without a real hub, dialogs or clock. actions() hands out callbacks
 * bound to a ScriptedHub's fields: getters return the current value, setters write it back, and
 * operations that finish later put their completion callback in a queue. A test starts such an
 * operation, then takes the callback from the queue and calls it to play the answer.
 * ScriptedAlerts needs its answers queued beforehand, because a presenter has to return one at
 * once. CircleTest joins a hub to a manual run loop that serves as the main loop for the length of
 * a test.
 */
#pragma once

#include "App/Circle/CircleActions.h"
#include "App/Circle/CircleAlert.h"
#include "Platform/ManualRunLoop.h"
#include "unit/App/AppTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::app::testing {

// A pasture hub and account played by the test: the state is plain fields, and every operation is recorded and
// left waiting until the test answers it.
struct ScriptedHub {
    // The defaults describe a user without a pasture but with a working link, so a test sets just
    // the fields it is about.
    CircleActions::Mode mode = CircleActions::Mode::off;
    bool owner = false;
    bool working = false;
    std::optional<std::string> problem;
    std::optional<circle::Pairing> pairing;
    std::optional<circle::Pairing> pending;
    circle::CircleSnapshot snapshot;
    bool ledger = false;
    bool reconnecting = false;
    bool paused = false;
    bool connected = true;
    circle::ConnectionState state = circle::ConnectionState::connected;
    // Member ids, not names; companionIsOnline looks them up here.
    std::vector<std::string> online;
    std::vector<CircleActions::Visitor> visitors;
    std::optional<CircleActions::NudgeToMe> nudge;
    circle::CircleMember::Mood mood = circle::CircleMember::Mood::calm;
    bool receipts = true;
    std::string name = "Wren";
    bool iCloud = false;
    bool signedIn = false;
    std::optional<std::string> account;

    // Operations in the order they were made, some with their argument, as in "poke b". join,
    // exchange and inviteToRelay leave no entry here; their own containers show them.
    std::vector<std::string> calls;
    std::vector<std::string> joined;
    std::vector<std::string> requestedCodes;
    // Nothing in the hub calls the queued callbacks, so an operation stays open until the test
    // takes its entry and calls it.
    std::deque<std::function<void(std::optional<CircleActions::Joined>)>> joins;
    std::deque<std::function<void(platform::Result<void>)>> requests;
    std::deque<std::function<void(platform::Result<circle::Pairing>)>> exchanges;
    std::deque<std::function<void(std::optional<std::string>)>> relayCodes;
    std::deque<std::function<void()>> leaves;

    // The callbacks capture this, so the hub must outlive them and stay where it is; they would
    // not follow a copy.
    CircleActions actions() {
        // Starting from none() leaves the callbacks not replaced below, such as live, as none()
        // made them.
        CircleActions a = CircleActions::none();
        a.mode = [this] { return mode; };
        a.isOwner = [this] { return owner; };
        a.working = [this] { return working; };
        a.problem = [this] { return problem; };
        a.pairing = [this] { return pairing; };
        a.pendingInvitation = [this] { return pending; };
        a.snapshot = [this] { return snapshot; };
        a.hasLedger = [this] { return ledger; };
        a.reconnecting = [this] { return reconnecting; };
        a.pausedLink = [this] { return paused; };
        a.connected = [this] { return connected; };
        a.connectionState = [this] { return state; };
        a.companionIsOnline = [this](const std::string& id) {
            return std::find(online.begin(), online.end(), id) != online.end();
        };
        a.visitors = [this] { return visitors; };
        a.lastNudgeToMe = [this] { return nudge; };
        a.mood = [this] { return mood; };
        a.readReceipts = [this] { return receipts; };
        a.name = [this] { return name; };
        a.canUseICloud = [this] { return iCloud; };
        a.signedIn = [this] { return signedIn; };
        a.account = [this] { return account; };
        a.setMood = [this](circle::CircleMember::Mood m) { mood = m; };
        a.setReadReceipts = [this](bool on) { receipts = on; };
        a.setName = [this](const std::string& n) { name = n; };
        a.poke = [this](const std::string& id) { calls.push_back("poke " + id); };
        // The pairing is stored at once, so the next read through a.pairing already sees it.
        a.activatePair = [this](const circle::Pairing& p) {
            calls.push_back("activate");
            pairing = p;
        };
        a.join = [this](const std::string& code, std::function<void(std::optional<CircleActions::Joined>)> done) {
            joined.push_back(code);
            joins.push_back(std::move(done));
        };
        // requestedCodes and requests grow together, so until a test removes an entry the same
        // index means the same request. The third argument is ignored.
        a.accountRequest = [this](const std::string& action, const std::string& code, const std::string&,
                                  std::function<void(platform::Result<void>)> done) {
            calls.push_back(action);
            requestedCodes.push_back(code);
            requests.push_back(std::move(done));
        };
        // Unlike the other operations with a callback, this one answers before it returns, so
        // there is no queue for it.
        a.invitation = [this](const std::string& action, const std::string& value,
                              std::function<void(platform::Result<void>)> done) {
            calls.push_back(action + " " + value);
            done({});
        };
        a.exchange = [this](std::function<void(platform::Result<circle::Pairing>)> done) {
            exchanges.push_back(std::move(done));
        };
        a.inviteToRelay = [this](std::function<void(std::optional<std::string>)> done) {
            relayCodes.push_back(std::move(done));
        };
        a.leave = [this](std::function<void()> done) {
            calls.push_back("leave");
            // A missing done becomes a function that does nothing, so a test can call whatever
            // entry it takes from leaves.
            leaves.push_back(done ? std::move(done) : [] {});
        };
        return a;
    }
};

// updated is on the same scale as CircleTest::start, in seconds. No outfit is set; a test that
// needs one assigns it afterwards.
inline circle::CircleMember member(std::string id, std::string name, double updated,
                                   circle::CircleMember::Presence presence = circle::CircleMember::Presence::active) {
    circle::CircleMember m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.updated = updated;
    m.presence = presence;
    m.timeZone = "UTC";
    return m;
}

// Alerts answered by the test, in order; each one shown is recorded.
struct ScriptedAlerts {
    std::vector<CircleAlert> shown;
    std::deque<CircleAlert::Answer> answers;

    // The presenter captures this, so the alerts object must outlive it.
    CircleAlert::Presenter presenter() {
        return [this](const CircleAlert& alert) {
            shown.push_back(alert);
            // With no answer queued the alert gets this fixed one, so an unplanned alert does not
            // stop the test but still appears in shown.
            if (answers.empty()) return CircleAlert::Answer{1, {}};
            CircleAlert::Answer next = answers.front();
            answers.pop_front();
            return next;
        };
    }
};

// Offscreen Qt and a run loop on virtual time, starting at a fixed wall-clock date.
class CircleTest : public ::testing::Test {
protected:
    // Tests give times relative to this value, such as start + 300, so results do not depend on
    // the real clock.
    static constexpr double start = 1'800'000'000;

    // Setting the main loop here and not in SetUp() means that members of derived fixtures already
    // find it when they are constructed.
    CircleTest() : loop(start) {
        application();
        platform::RunLoop::setMain(&loop);
    }
    // The destructor body runs before the members are destroyed, so the main loop is cleared while
    // loop still exists.
    ~CircleTest() override { platform::RunLoop::setMain(nullptr); }

    platform::ManualRunLoop loop;
    ScriptedHub hub;
};

} // namespace fernlow::app::testing
