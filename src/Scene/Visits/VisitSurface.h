#pragma once

#include <cstdint>

namespace fernlow::scene {

// Where a scene is shown, for the nose visits: nowhere that takes visits, the main window's stage, or the desktop.
// Its host sets it.
enum class VisitSurface : std::uint8_t { none, gallery, desktop };

} // namespace fernlow::scene
