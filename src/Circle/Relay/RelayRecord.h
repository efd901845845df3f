#pragma once

#include "Circle/Store/PastureStore.h"
#include "Records/CircleMember.h"
#include "Records/CircleNudge.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace fernlow::circle {

// One record that members keep on the relay, as plaintext (the live link seals it). Its JSON form is
// {"circle": {"kind": ..., ...}} with dates as seconds since 1970.
struct RelayRecord {
    struct Member {
        CircleMember member;
        friend bool operator==(const Member&, const Member&) = default;
    };
    struct Nudge {
        CircleNudge nudge;
        friend bool operator==(const Nudge&, const Nudge&) = default;
    };
    // A touch thread in its wire form, with the nudge that older readers take in its place.
    struct Thread {
        ThreadWire wire;
        std::optional<CircleNudge> legacy;
        friend bool operator==(const Thread&, const Thread&) = default;
    };
    struct Info {
        std::string owner;
        std::string title;
        double created = 0;
        friend bool operator==(const Info&, const Info&) = default;
    };
    struct Left {
        std::string by;
        friend bool operator==(const Left&, const Left&) = default;
    };
    struct Closed {
        std::string by;
        friend bool operator==(const Closed&, const Closed&) = default;
    };

    std::variant<Member, Nudge, Thread, Info, Left, Closed> body;

    // The record's JSON bytes; none when it cannot be written (a time that is not finite, text that is not UTF-8).
    std::optional<std::string> encoded() const;
    // The record, or none when the bytes are not a valid record or break a limit.
    static std::optional<RelayRecord> decode(std::string_view bytes);

    // The prefix and the first 12 bytes of SHA-256 over the path, as 24 lower-case hexadecimal digits: the relay is
    // given the slot, never the path or the member ids in it.
    static std::string slot(std::string_view prefix, std::string_view path);
    static std::string memberSlot(std::string_view room, std::string_view id);
    static std::string nudgeSlot(std::string_view room, std::string_view from, std::string_view to);

    // An id of a relay record: 1 to 64 bytes.
    static bool validID(std::string_view id);
    // Whether a thread's wire form decodes and keeps the thread-level limits (version at least 1; two different
    // member ids of 1 to 64 bytes; at most 32 touches and 48 receipts). Entries inside are checked by the ledger.
    static bool threadReads(const ThreadWire& wire);
    // The writer and the addressee of a wire form that reads.
    static std::string threadFrom(const ThreadWire& wire);
    static std::string threadTo(const ThreadWire& wire);

    friend bool operator==(const RelayRecord&, const RelayRecord&) = default;
};

} // namespace fernlow::circle
