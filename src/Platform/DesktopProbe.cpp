/*
 * Rectangle checks and overlap, plus the name hash that gives an output its display number.
 */
#include "Platform/DesktopProbe.h"

#include <algorithm>
#include <cmath>

namespace fernlow::platform {

bool DesktopProbe::Rect::isValid() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width >= 0 &&
           height >= 0;
}

std::optional<DesktopProbe::Rect> DesktopProbe::Rect::intersection(const Rect& other) const {
    if (!isValid() || !other.isValid()) return std::nullopt;
    double left = std::max(minX(), other.minX());
    double top = std::max(minY(), other.minY());
    double right = std::min(maxX(), other.maxX());
    double bottom = std::min(maxY(), other.maxY());
    // Strict comparisons drop touching edges: x spans 0 to 10 and 10 to 20 give left = right = 10,
    // hence none.
    if (!(right > left && bottom > top)) return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

std::uint32_t DesktopProbe::displayNumberFor(std::string_view outputName) {
    std::uint32_t hash = 2166136261u;
    // Bytes are taken as unsigned, since a negative char would sign-extend and flip the hash's
    // upper bits.
    for (unsigned char c : outputName) {
        hash ^= c;
        hash *= 16777619u;
    }
    // 0 is what a missing number reads as elsewhere; keep it free.
    return hash == 0 ? 1 : hash;
}

} // namespace fernlow::platform
