#pragma once

#include <optional>

namespace fernlow::app {

// What the friends popover shows. The friends themselves are not built yet; the invitation card's state is what
// the application reads and sets.
struct FriendList {
    struct Invitation {
        // Which card is open.
        enum class Entry { invite, join };

        bool busy = false;
        std::optional<Entry> entry;
        // An invitation link may be pasted besides a six-digit code.
        bool acceptsLinks = false;
    };

    std::optional<Invitation> invitation;
};

} // namespace fernlow::app
