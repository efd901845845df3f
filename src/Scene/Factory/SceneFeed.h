#pragma once

#include "Scene/Live/LiveScene.h"

#include <cstdint>

namespace fernlow::scene {

// Brings a live scene the pasture feed's latest snapshot when it is newer than the host's `seen` revision, and
// attaches a pasture scene to the play bus so that live play reaches it. Answers whether it brought one.
bool bring(LiveScene& scene, std::int64_t& seen);

} // namespace fernlow::scene
