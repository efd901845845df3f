/*
 * Sets up a LiveLink for "daisy" on a scripted socket, a manual run loop and a manual path
 * monitor, so a test decides when anything arrives and when time passes. Peers seal frames with
 * the room's secret and a test delivers them through socket(); what the link hands on is collected
 * in `delivered`, `records` and `changes`. In the other direction, sentEnvelopes() opens what the
 * link wrote. SetUp() makes the link but does not start it, so a test calls connectReady() or
 * start() before it touches the socket.
 */
#pragma once

#include "unit/Circle/PlayEnvelopes.h"

#include "Circle/Link/LiveLink.h"
#include "Circle/Link/PathWatch.h"
#include "Wire/PlayWire.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedWebSocket.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace fernlow::circle::testing {

// Shared by the link and the peers; a frame sealed with another secret could not be opened by the
// link.
inline constexpr const char* secret = "0B7E1E2A-91C3-4D4E-8F00-5A5A5A5A5A5A";

// Another member of the room: seals what it says with the room's key.
struct Peer {
    std::string id;
    Uuid session = Uuid::random();
    std::uint64_t seq = 0;
    PlayWire wire{secret};

    // A broadcast is addressed to its own sender, and a `to` given for it is ignored.
    PlayEvent event(PlayEvent::Kind kind, std::string to = {}) const {
        PlayEvent e;
        e.kind = kind;
        e.from = id;
        e.to = PlayEvent::isBroadcast(kind) ? id : to;
        return e;
    }
    // Raises `seq` on each call, so the first frame carries 1 and the same event framed twice
    // gives two different messages. The prefix stays the same however far the clock has moved;
    // only `created` follows the caller.
    std::string frame(const PlayEvent& e, double created, std::optional<LinkFeatures> features = std::nullopt) {
        PlayWire::Envelope envelope{e, session, ++seq, created, std::move(features)};
        return "1700000000000:" + wire.seal(envelope).value();
    }
};

// A link of "daisy" on a scripted relay socket, on virtual time.
class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        platform::RunLoop::setMain(&loop);
        auto owned = std::make_unique<platform::ManualPathMonitor>();
        // Ownership moves to the watch on the next line, so this pointer is valid only while the
        // watch lives.
        monitor = owned.get();
        watch = std::make_unique<PathWatch>(std::move(owned));
    }
    // The link holds a plain pointer to the watch and goes first; the main loop is unset once
    // neither is left.
    ~LinkTest() override {
        link.reset();
        watch.reset();
        platform::RunLoop::setMain(nullptr);
    }

    // May be called again for another address. That replaces the link, but the client and what was
    // collected so far stay.
    void make(std::string url = "wss://relay.example/v2") {
        link = std::make_shared<LiveLink>("daisy", secret, LiveLink::Config{std::move(url), "ticket-1"}, client,
                                          watch.get(), &defaults);
        link->allows = [](const std::string& member) { return member == "iris" || member == "rose"; };
        // A constant in place of a random factor, so that waits come out the same on each run.
        link->jitter = [] { return 1.0; };
        link->statusChanged = [this] { ++changes; };
        link->onEvent = [this](const PlayEvent& event, double stamp, bool own) {
            delivered.push_back({event, stamp, own});
        };
        link->onRecord = [this](std::span<const std::uint8_t> record, double) {
            records.emplace_back(record.begin(), record.end());
        };
    }

    void SetUp() override { make(); }

    // The newest socket the client has opened. There is none before the link has started, and
    // after a reconnect this is a different one.
    platform::ScriptedWebSocketTask& socket() { return *client->last(); }

    void connectReady() {
        link->start();
        socket().deliver("ready");
        loop.runPending();
    }

    double now() const { return loop.clock().now(); }

    // What the link wrote on the current socket, opened (records come back as none).
    std::vector<PlayWire::Envelope> sentEnvelopes() {
        return openedEnvelopes(socket().written(), secret);
    }
    std::optional<PlayWire::Envelope> lastSent() {
        // Copied out first, because back() on an empty vector is undefined.
        auto all = sentEnvelopes();
        if (all.empty()) return std::nullopt;
        return all.back();
    }
    // The relay hands the link's own last text back.
    void echoLast() {
        if (!socket().written().empty()) socket().deliver("1700000000000:" + socket().written().back());
    }

    struct Delivery {
        PlayEvent event;
        double stamp;
        bool own;
    };

    platform::ManualRunLoop loop{1.7e9};
    platform::MemoryDefaults defaults;
    std::shared_ptr<platform::ScriptedWebSocketClient> client = std::make_shared<platform::ScriptedWebSocketClient>();
    platform::ManualPathMonitor* monitor = nullptr;
    std::unique_ptr<PathWatch> watch;
    std::shared_ptr<LiveLink> link;
    int changes = 0;
    std::vector<Delivery> delivered;
    std::vector<std::vector<std::uint8_t>> records;
    Peer iris{"iris"};
    Peer rose{"rose"};
};

} // namespace fernlow::circle::testing
