#pragma once

#include "SceneBase/SheepLook.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::app {

struct CircleActions;

// What the friends popover shows: the pasture's other members with their outfits and presence, or, with no
// pasture to show, the state of the user's own six-digit invitation. A plain value, built afresh on every refresh
// and compared whole, so that the popover redraws only when something changed.
struct FriendList {
    enum class Status { online, away, offline, connecting, unknown };

    struct Friend {
        std::string id;
        std::string name;
        scene::SheepLook look;
        Status status = Status::online;

        friend bool operator==(const Friend&, const Friend&) = default;
    };

    struct Invitation {
        // Which side of the invitation card is open.
        enum class Entry { invite, join };

        // The own code while it waits to be claimed.
        std::optional<std::string> code;
        // When that code stops being valid, seconds since 1970; the distant past without one.
        double expires = -std::numeric_limits<double>::max();
        // A pairing request runs.
        bool busy = false;
        std::optional<Entry> entry;
        // An account invitation link may be pasted besides a six-digit code.
        bool acceptsLinks = false;

        friend bool operator==(const Invitation&, const Invitation&) = default;
    };

    // A popover's content size in points.
    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    static std::string defaultEmptyMessage();

    std::vector<Friend> friends;
    // The built-in group preview rather than real members: adds its header.
    bool example = false;
    std::optional<Invitation> invitation;
    std::string emptyMessage = defaultEmptyMessage();

    // The list for the hub's state now; `now` only ages the records of an iCloud pasture.
    static FriendList live(const CircleActions& hub, bool busy, double now);

    Size size() const;

    friend bool operator==(const FriendList&, const FriendList&) = default;
};

// The status word under a friend's sheep.
std::string title(FriendList::Status status);

} // namespace fernlow::app
