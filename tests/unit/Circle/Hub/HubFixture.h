/*
 * Surrounds a CircleHub with scripted collaborators and wires them together in one fixture. They
 * record what the hub asks of them, and a test shapes their answers by setting their public fields
 * beforehand. HubTest installs its manual loop as the main one, and the account posts its answers
 * there, so they arrive when the test runs the loop. RoomPeer plays the far side of a live room by
 * sealing frames that a test can deliver to the hub's socket.
 */
#pragma once

#include "unit/Circle/PlayEnvelopes.h"

#include "Circle/Hub/CircleHub.h"
#include "Circle/Link/PathWatch.h"
#include "Records/CircleFeed.h"
#include "Records/TouchFeed.h"
#include "Circle/Relay/RelayBackend.h"
#include "Circle/Relay/RelayRecord.h"
#include "Wire/PlayWire.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedHttpClient.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Platform/ScriptedWebSocket.h"
#include "SceneBase/AppLanguage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace fernlow::circle::testing {

// The scenes as the hub sees them: what it sent, played and asked for.
class RecordingPlayPort : public PlayPort {
public:
    std::set<std::string> peers() const override { return peerSet; }
    void setPeers(std::set<std::string> ids) override { peerSet = std::move(ids); }
    void setTransmit(Transmit callback) override { transmitter = std::move(callback); }
    void transmit(const PlayEvent& event) override {
        // Works on a copy, so a callback that replaces the transmitter does not destroy itself
        // while running.
        if (const auto callback = transmitter) callback(event);
    }
    // An event for someone who is not a peer is dropped, neither recorded nor transmitted.
    // transmit() makes no such check and records nothing, so sent holds only what came through
    // here.
    void send(const PlayEvent& event) override {
        if (!peerSet.contains(event.to)) return;
        sent.push_back(event);
        transmit(event);
    }
    // Keeps the event and whether it was the user's own; the number in between is ignored.
    void receive(const PlayEvent& event, double, bool own) override { received.push_back({event, own}); }
    void local(const std::string& from, const std::string& to) override { locals.push_back({from, to}); }
    void installHooks(Hooks installed) override { hooks = std::move(installed); }
    void recordFriendAction() override { ++friendActions; }
    void forgetCompanions(const std::set<std::string>& keys) override { forgotten.insert(keys.begin(), keys.end()); }

    std::set<std::string> peerSet;
    Transmit transmitter;
    std::vector<PlayEvent> sent;
    std::vector<std::pair<PlayEvent, bool>> received;
    std::vector<std::pair<std::string, std::string>> locals;
    Hooks hooks;
    int friendActions = 0;
    std::set<std::string> forgotten;
};

class ScriptedAccount : public HubAccount {
public:
    bool enabled() const override { return signedIn; }
    std::optional<Uuid> roomSecret() const override { return room; }
    void request(const std::string& action, std::optional<std::string> code, std::optional<Uuid> secret,
                 std::function<void(platform::Result<void>)> done) override {
        requests.push_back({action, code, secret});
        // Posted, so the answer never arrives inside the request itself. The result is copied now:
        // changing answer later affects only later requests, not one already waiting. It needs a
        // main loop, which HubTest installs.
        platform::RunLoop::main().post([done, answer = answer] { done(answer); });
    }
    void refresh() override { ++refreshes; }

    struct Request {
        std::string action;
        std::optional<std::string> code;
        std::optional<Uuid> secret;
    };
    bool signedIn = false;
    std::optional<Uuid> room;
    platform::Result<void> answer;
    std::vector<Request> requests;
    int refreshes = 0;
};

// A store that answers as the test says, recording what the hub wrote.
class ScriptedStore : public CircleBackend {
public:
    std::string label() const override { return "scripted"; }
    void publish(const CircleMember& member, Done<void> done) override {
        // Recorded before the outcome is chosen, so refused attempts are listed too.
        publishes.push_back(member);
        complete<void>(std::move(done), failWith ? platform::Result<void>(*failWith) : platform::Result<void>());
    }
    void send(const CircleNudge& nudge, Done<void> done) override {
        nudges.push_back(nudge);
        complete<void>(std::move(done), failWith ? platform::Result<void>(*failWith) : platform::Result<void>());
    }
    void fetch(Done<Fetched> done) override {
        // Counts failed reads as well.
        ++fetches;
        if (fetchError) return complete<Fetched>(std::move(done), *fetchError);
        complete<Fetched>(std::move(done), held);
    }
    // Succeeds whatever failWith says and leaves held alone, so a removed nudge comes back with
    // the next fetch unless the test takes it out.
    void remove(const std::vector<std::string>& ids, Done<void> done) override {
        removed.insert(removed.end(), ids.begin(), ids.end());
        complete<void>(std::move(done), {});
    }

    std::vector<CircleMember> publishes;
    std::vector<CircleNudge> nudges;
    std::vector<std::string> removed;
    Fetched held;
    // Fails publish and send until it is cleared; reads have their own error in fetchError.
    std::optional<platform::Error> failWith;
    std::optional<platform::Error> fetchError;
    int fetches = 0;
};

// Another member of a live room, sealing with the room's key.
struct RoomPeer {
    std::string id;
    std::string secret;
    // One session for the peer's lifetime; a second RoomPeer with the same ID counts as a new
    // session.
    Uuid session = Uuid::random();
    std::uint64_t seq = 0;

    // Broadcast kinds are addressed to the sender itself, and the given receiver is then ignored.
    PlayEvent event(PlayEvent::Kind kind, std::string to = {}) const {
        PlayEvent e;
        e.kind = kind;
        e.from = id;
        e.to = PlayEvent::isBroadcast(kind) ? id : std::move(to);
        return e;
    }
    std::string frame(const PlayEvent& e, double created, std::optional<LinkFeatures> features = LinkFeatures::ours()) {
        // The number goes up before use, so the first frame carries 1. Sealing the same event
        // twice gives two different envelopes; to deliver a true repeat, keep the returned string.
        PlayWire::Envelope envelope{e, session, ++seq, created, std::move(features)};
        return "1700000000000:" + PlayWire(secret).seal(envelope).value();
    }
    std::string record(const RelayRecord& r) const {
        const std::string text = *r.encoded();
        // Points into text, which therefore has to stay alive until the bytes are sealed.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        return "1700000000000:" + PlayWire(secret).sealBytes(std::span<const std::uint8_t>(bytes, text.size())).value();
    }
};

// The base of the hub tests. It makes no hub by itself: a test sets the fields it cares about,
// then calls make().
class HubTest : public ::testing::Test {
protected:
    HubTest() {
        platform::RunLoop::setMain(&loop);
        platform::Defaults::setStandard(&defaults);
        auto owned = std::make_unique<platform::ManualPathMonitor>();
        watch = std::make_unique<PathWatch>(std::move(owned));
    }
    ~HubTest() override {
        // The hub goes first because it was given a bare pointer to the watch; the process-wide
        // loop and defaults are withdrawn only when both are gone.
        hub.reset();
        watch.reset();
        platform::Defaults::setStandard(nullptr);
        platform::RunLoop::setMain(nullptr);
    }

    // ledgerStore, secrets, play and account are taken as they are now, so set them before the
    // call. idle and sockets are read through lambdas at each use and can be changed while the hub
    // lives.
    CircleHub& make() {
        CircleHub::Environment environment;
        environment.defaults = &defaults;
        environment.touches = ledgerStore;
        environment.loop = &loop;
        environment.play = play;
        environment.account = account;
        environment.http = &http;
        environment.sockets = [this] { return sockets; };
        environment.pathWatch = watch.get();
        environment.systemEvents = &events;
        environment.idleSeconds = [this] { return idle; };
        environment.userName = [] { return std::string("Ada Lovelace"); };
        environment.secrets = secrets;
        // On a second call the new hub is built while the old one still exists.
        hub = std::make_unique<CircleHub>(std::move(environment));
        // Set after construction, so changes counts nothing that happens while the hub is being
        // built.
        hub->onChange = [this] { ++changes; };
        return *hub;
    }

    double now() const { return loop.clock().now(); }
    // The latest socket the hub opened; check hasSocket() first where there may be none.
    platform::ScriptedWebSocketTask& socket() { return *sockets->last(); }
    bool hasSocket() const { return sockets->last() != nullptr; }
    // Delivers the relay's greeting and runs the loop, so the hub has reacted to it on return.
    void ready() {
        socket().deliver("ready");
        loop.runPending();
    }
    // Each call draws a new secret, so keep the returned value if a RoomPeer is to share the room.
    RelayKeep group(bool owner = true, std::string me = "p-0123456789ab") const {
        return RelayKeep{RelayKeep::newSecret(), "ticket", owner, std::move(me)};
    }
    static Pairing pair(bool host, bool joined = true) {
        Pairing p;
        p.secret = Uuid::random();
        p.access = "pair-ticket";
        p.host = host;
        // An invitation still waiting has a code and an expiry; 1.8e9 lies well past the loop's
        // starting time of 1.7e9.
        if (!joined) {
            p.invite = "123456";
            p.expires = 1.8e9;
        }
        return p;
    }
    CircleMember member(const std::string& id, double updated, std::string name = "Wren") const {
        CircleMember m;
        m.id = id;
        m.name = std::move(name);
        m.timeZone = "UTC";
        m.updated = updated;
        return m;
    }
    // What the hub's link wrote, opened as play envelopes.
    std::vector<PlayWire::Envelope> envelopes(const std::string& secret) {
        return openedEnvelopes(socket().written(), secret);
    }

    // Declared ahead of the other members, so it is destroyed last.
    platform::ManualRunLoop loop{1.7e9};
    platform::MemoryDefaults defaults;
    // Where the touch ledger is kept; none keeps it in defaults.
    platform::Defaults* ledgerStore = nullptr;
    platform::ScriptedHttpClient http;
    platform::ScriptedSystemEvents events;
    std::shared_ptr<platform::ScriptedWebSocketClient> sockets = std::make_shared<platform::ScriptedWebSocketClient>();
    std::shared_ptr<RecordingPlayPort> play = std::make_shared<RecordingPlayPort>();
    std::shared_ptr<ScriptedAccount> account = std::make_shared<ScriptedAccount>();
    std::unique_ptr<PathWatch> watch;
    std::optional<double> idle = 0.0;
    // The keyring shelf of the memberships; none keeps them in the settings.
    std::shared_ptr<SecretShelf> secrets;
    std::unique_ptr<CircleHub> hub;
    int changes = 0;
    // Holds the language at English during the test, since tests compare whole messages such as
    // "This build has no iCloud".
    scene::AppLanguage::Override english{"en"};
};

} // namespace fernlow::circle::testing
