#pragma once

#include <cstdint>
#include <string>

namespace fernlow::circle {

// Something the scene plays once: a touch arriving, or one of the user's touches being delivered, opened or
// answered.
struct TouchMoment {
    // The numbers of the last three equal those of the matching touch states, so a receipt's state turns into
    // the moment of the same number.
    enum class Kind { arrived = 0, arrivedReply = 1, delivered = 2, opened = 3, replied = 4 };

    // Grows by one per moment for the life of the process, from 1.
    std::int64_t seq = 0;
    Kind kind = Kind::arrived;
    // The sender of an arrived touch, or the friend whose receipt moved one of the user's touches.
    std::string friendId;

    static constexpr Kind arrivedKind(bool reply) { return reply ? Kind::arrivedReply : Kind::arrived; }
    bool isArrival() const { return kind == Kind::arrived || kind == Kind::arrivedReply; }

    friend bool operator==(const TouchMoment&, const TouchMoment&) = default;
};

} // namespace fernlow::circle
