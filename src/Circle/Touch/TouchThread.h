#pragma once

#include "Records/Touch.h"
#include "Records/TouchState.h"
#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::circle {

// Everything one member has to tell one other member about touches: the writer's own recent touches to that
// member, and its receipts for the touches it received from that member. Threads are what the pasture stores carry
// for touches, in the compact wire form below.
struct TouchThread {
    struct Receipt {
        TouchState state = TouchState::delivered;
        double at = 0; // when the writer's copy reached the state, seconds since 1970

        friend bool operator==(const Receipt&, const Receipt&) = default;
    };

    // One touch on the wire; its sender and addressee are the thread's.
    struct WireTouch {
        std::string i;                   // id
        std::int64_t a = 0;              // first tap, whole seconds
        std::optional<std::int64_t> l;   // latest tap, when it differs from "a"
        std::optional<std::int64_t> n;   // count, when not 1
        std::optional<std::string> r;    // the touch it answers

        friend bool operator==(const WireTouch&, const WireTouch&) = default;
    };

    struct WireReceipt {
        std::string i;       // the received touch's id
        std::int64_t s = 0;  // its state's number
        std::int64_t a = 0;  // whole seconds

        friend bool operator==(const WireReceipt&, const WireReceipt&) = default;
    };

    struct Wire {
        std::int64_t v = 1;
        std::string f;
        std::string o;
        std::vector<WireTouch> t;
        std::vector<WireReceipt> k;

        nlohmann::json toJson() const;
        // Keys "v", "f", "o", "t", "k" and each entry's "i", "a" (and "s") are required, "l", "n" and "r" not;
        // integers may be written as whole floats. Limits are checked by TouchThread::fromWire.
        static platform::Result<Wire> fromJson(const nlohmann::json& json);

        friend bool operator==(const Wire&, const Wire&) = default;
    };

    // Byte lengths of the texts and sizes of the lists a readable thread keeps to.
    static constexpr std::size_t maxMemberBytes = 64;
    static constexpr std::size_t maxIdBytes = 24;
    static constexpr std::size_t maxTouches = 32;
    static constexpr std::size_t maxReceipts = 48;
    static constexpr std::int64_t maxCount = 999;
    // Trimming gives up after this many removals.
    static constexpr int maxRemovals = 80;

    std::string from;
    std::string to;
    std::vector<Touch> touches;
    std::map<std::string, Receipt> receipts; // by the id of the touch received from the addressee

    // Touches and receipts sorted oldest first, times rounded to whole seconds, defaults left out.
    Wire wire() const;
    // None when the thread breaks a thread-level limit; a single bad touch or receipt is dropped, a bad reply id
    // removed from its touch.
    static std::optional<TouchThread> fromWire(const Wire& wire);
    // The same through JSON, for the records that carry a thread as a JSON value: none when the value does not
    // decode as a wire form or breaks a thread-level limit.
    nlohmann::json wireJson() const;
    static std::optional<TouchThread> fromWireJson(const nlohmann::json& json);

    // Turns a thread into the bytes it travels as (the whole record that carries it), or fails.
    using Encode = std::function<std::optional<std::vector<std::uint8_t>>(const TouchThread&)>;
    struct Fitted;
    // The thread with its oldest touches and receipts dropped until its encoding fits `limit` bytes, with that
    // encoding; none when encoding fails, nothing is left to drop, or 80 removals were not enough.
    std::optional<Fitted> fitting(std::size_t limit, const Encode& encode) const;

    friend bool operator==(const TouchThread&, const TouchThread&) = default;
};

struct TouchThread::Fitted {
    TouchThread thread;
    std::vector<std::uint8_t> bytes;
};

} // namespace fernlow::circle
