#pragma once

#include "Records/CircleMember.h"
#include "Records/CircleNudge.h"
#include "Circle/Touch/TouchThread.h"
#include "Platform/Result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::circle {

// A touch thread in its wire form (a JSON object with "v", "f", "o", "t" and "k"), as the relay's records carry it.
using ThreadWire = nlohmann::json;

// A pasture store: where the members of one shared pasture leave their records for each other. The hub holds the
// store of its current membership and talks to it only through this interface.
//
// Every operation is started on the main thread and completes later, on the main run loop, exactly once, with its
// result or an error. A store never shows an error itself.
class CircleBackend {
public:
    template <class T> using Done = std::function<void(platform::Result<T>)>;

    struct Fetched {
        std::vector<CircleMember> members;
        std::vector<CircleNudge> nudges;
    };

    virtual ~CircleBackend() = default;

    // A short description of the store and its pasture, for the log.
    virtual std::string label() const = 0;
    // Replaces the member's current record.
    virtual void publish(const CircleMember& member, Done<void> done) = 0;
    virtual void send(const CircleNudge& nudge, Done<void> done) = 0;
    // Every member and nudge record held for this pasture, the caller's own included, in no particular order.
    virtual void fetch(Done<Fetched> done) = 0;
    // An empty list does nothing.
    virtual void remove(const std::vector<std::string>& nudges, Done<void> done) = 0;
    // Stores the thread between its two members; false when the store has no channel for threads, which is what
    // a store without one answers.
    virtual void sendThread(const TouchThread& thread, const std::optional<CircleNudge>& legacy, Done<bool> done);
    // The threads the store holds; none by default.
    virtual void fetchThreads(Done<std::vector<TouchThread>> done);

protected:
    // Completes on the main run loop, after the caller has returned.
    template <class T> static void complete(Done<T> done, platform::Result<T> result);
};

} // namespace fernlow::circle
