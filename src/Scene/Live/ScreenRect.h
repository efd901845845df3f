#pragma once

#include "SceneBase/Vector.h"

namespace fernlow::scene {

// A rectangle of the view in points (origin top-left, y down): the corner nearest the origin and the one opposite.
struct ScreenRect {
    float2 min;
    float2 max;

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

} // namespace fernlow::scene
