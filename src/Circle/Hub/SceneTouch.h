#pragma once

#include <optional>
#include <string>

namespace fernlow::circle {

// What the hub answers a scene whose own live play touched a friend: the recorded touch's id, its tap count and
// the touch it answers, which the scene carries in its live tap event.
struct SceneTouch {
    std::string id;
    int count = 0;
    std::optional<std::string> reply;
};

} // namespace fernlow::circle
