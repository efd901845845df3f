#pragma once

#include "SceneBase/Vector.h"

#include <optional>
#include <string>

namespace fernlow::scene {

// One small text label over a pasture scene: a friend's name, a dew's sender and time, a replay's time tag, the
// reconnecting notice or the tap-back bubble. The scene makes them afresh for every frame; the overlay draws them
// and keeps a label's look across frames by its id.
struct SceneLabel {
    enum class Style { name, dew, time, bubble };

    std::string id;
    std::string text;
    std::optional<std::string> sub;
    float2 at; // the middle of the label's bottom edge, scene points
    Style style = Style::name;
    int flower = 0; // the flower that tints it
    float alpha = 1;
    bool lit = false; // the pointer is on it

    friend bool operator==(const SceneLabel&, const SceneLabel&) = default;
};

} // namespace fernlow::scene
