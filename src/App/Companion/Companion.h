#pragma once

#include "SceneBase/SheepLook.h"

#include <optional>
#include <string>

namespace fernlow::app {

// One row of the companion list: the user or a friend, with what the panel shows of them.
struct Companion {
    // The member id; "local" for the user when the pasture gives no own id.
    std::string id;
    std::string name;
    scene::SheepLook look;
    // The one status line under the name.
    std::string status;
    // The portrait is drawn dimmed.
    bool dim = false;
    bool isMe = false;
    // The friend's stable companion key, under which the selection and the record of days know them; none for the
    // user.
    std::optional<std::string> key;
    // The newest touch from this friend.
    std::optional<std::string> recent;

    friend bool operator==(const Companion&, const Companion&) = default;
};

} // namespace fernlow::app
