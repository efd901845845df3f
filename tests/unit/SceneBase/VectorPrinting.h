#pragma once

#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"

#include <iomanip>
#include <ostream>

// Readable failure messages for the scene's small vector types: nine significant digits show every float exactly.
namespace fernlow::scene {

inline void PrintTo(const float2& v, std::ostream* out) {
    *out << std::setprecision(9) << "(" << v.x << ", " << v.y << ")";
}

inline void PrintTo(const float3& v, std::ostream* out) {
    *out << std::setprecision(9) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline void PrintTo(const float4& v, std::ostream* out) {
    *out << std::setprecision(9) << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

inline void PrintTo(Theme::Kind kind, std::ostream* out) {
    *out << (kind == Theme::Kind::pasture ? "pasture" : kind == Theme::Kind::fireflies ? "fireflies" : "christmas");
}

} // namespace fernlow::scene
