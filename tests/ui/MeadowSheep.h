#pragma once

#include "Scene/Pasture/Simulation.h"
#include "Wallpaper/Hosting/Screen/ScreenHost.h"

#include <cmath>
#include <optional>
#include <utility>

namespace fernlow::wallpaper::testing {

// The middle of a sheep of the host's pasture that the pointer can take there, in the screen's own points (y down
// from its top left, which are the root's pixels for a screen at the root's origin): one that shows, away from the
// very edge, and that nothing else in the scene covers. None while no such sheep is about.
inline std::optional<std::pair<int, int>> sheepToPoint(ScreenHost& host) {
    auto* pasture = dynamic_cast<scene::Simulation*>(&host.scene());
    if (!pasture) return std::nullopt;
    for (const auto& sheep : pasture->flock().sheep()) {
        scene::HitTarget target = scene::HitTarget::sheep(sheep->id);
        std::optional<scene::ScreenRect> rect = pasture->rect(target);
        if (!rect) continue;
        scene::float2 middle{(rect->min.x + rect->max.x) / 2, (rect->min.y + rect->max.y) / 2};
        if (middle.x < 8 || middle.y < 8 || pasture->hitTest(middle) != target) continue;
        return std::pair{static_cast<int>(std::lround(middle.x)), static_cast<int>(std::lround(middle.y))};
    }
    return std::nullopt;
}

} // namespace fernlow::wallpaper::testing
