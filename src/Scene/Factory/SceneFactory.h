#pragma once

#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Live/LiveScene.h"
#include "Scene/Live/PastureReports.h"

#include <cstdint>
#include <memory>

namespace fernlow::scene {

// The scene of a theme, chosen by its kind alone: the pasture, the summer night or the snow scene. The theme is
// passed on unchanged; the factory never fails. A pasture scene tells `reports` what the user does (the program's
// hosts pass the hub's side, which the composition root made); the seasonal scenes tell no one.
std::unique_ptr<LiveScene> makeLiveScene(float2 size, const Theme& theme, std::uint64_t seed,
                                         std::shared_ptr<PastureReports> reports = nullptr);

} // namespace fernlow::scene
