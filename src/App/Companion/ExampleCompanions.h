#pragma once

#include "App/Companion/Companion.h"
#include "App/Circle/FriendList.h"
#include "Scene/Settings/CompanionDays.h"

#include <string>
#include <vector>

namespace fernlow::app {

// The built-in example group that a user without a shared pasture can look at: three friends with fixed names,
// outfits and presence, and a fixed week of use, so that the week of flowers and the activity card have something
// to show. Everything is computed on each use; nothing is stored.
class CompanionExample {
public:
    CompanionExample() = delete;

    enum class Status { online, offline, away };
    struct Friend {
        std::string id;
        std::string name;
        scene::SheepLook look;
        Status status;
    };

    // "may", "ash" and "summer", in this order, named in the interface language.
    static std::vector<Friend> members();
    // The example friends as the friends popover lists them: marked as the example, with no invitation.
    static FriendList preview();
    // The example friends as companion rows, with their status lines as of `now` (seconds since 1970).
    static std::vector<Companion> friends(double now);
    // For each day of the week, by position, the example day with that day's date. At most seven days are used; a
    // longer week repeats the newest example day for the extra ones.
    static std::vector<scene::CompanionDays::Day> week(const std::vector<scene::CompanionDays::Day>& days);
    // The bilingual title of a friend's status.
    static std::string title(Status status);
};

} // namespace fernlow::app
