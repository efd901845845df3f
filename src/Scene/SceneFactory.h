#pragma once

#include "Scene/Base/Theme.h"
#include "Scene/Base/Vector.h"
#include "Scene/LiveScene.h"

#include <cstdint>
#include <memory>

namespace fernlow::scene {

// The scene of a theme, chosen by its kind alone: the pasture, the summer night or the snow scene. The theme is
// passed on unchanged; the factory never fails.
std::unique_ptr<LiveScene> makeLiveScene(float2 size, const Theme& theme, std::uint64_t seed);

} // namespace fernlow::scene
