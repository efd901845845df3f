#pragma once

#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Live/LiveScene.h"

#include <cstdint>
#include <memory>

namespace fernlow::scene {

// The scene of a theme, chosen by its kind alone: the pasture, the summer night or the snow scene. The theme is
// passed on unchanged; the factory never fails.
std::unique_ptr<LiveScene> makeLiveScene(float2 size, const Theme& theme, std::uint64_t seed);

} // namespace fernlow::scene
