#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fernlow::relay {

// One text a member writes to its room: a frame to forward, "keep:" key ":" seconds ":" frame, or "drop:" key.
// The frame itself is opaque here (the members seal it); only its length is checked.
struct RoomWord {
    enum class Kind {
        forward,
        keep,
        drop,
        invalid, // a "keep:" or "drop:" the service cannot honour: the socket is closed with "invalid"
        ignored, // too long to forward with its stamp in front: dropped, the socket stays up
    };

    Kind kind = Kind::invalid;
    std::string_view key;   // keep and drop
    std::int64_t seconds = 0; // keep: at least 1
    std::string_view frame; // forward and keep

    // A relay key: 1 to 64 letters, digits, ".", "_" or "-" (the members' slots are a letter and 24 hexadecimal
    // digits, or a plain word).
    static bool isKey(std::string_view key);

    // The views point into text, which must outlive the word. longestFrame bounds what may be forwarded.
    static RoomWord parse(std::string_view text, std::size_t longestFrame);
};

} // namespace fernlow::relay
