/*
 * An in-memory background keeps one picture per display number, and set() merges into it while
 * current() reads it back.
 */
#include "Platform/DesktopBackground.h"

namespace fernlow::platform {

std::optional<DesktopBackground::Picture> MemoryDesktopBackground::current(std::uint32_t display) const {
    if (!available_) return std::nullopt;
    auto found = pictures_.find(display);
    if (found == pictures_.end()) return std::nullopt;
    return found->second;
}

bool MemoryDesktopBackground::set(std::uint32_t display, const Picture& picture) {
    if (!available_ || refuse_) return false;
    // A first set creates an empty entry here, so options left out stay absent; later sets keep
    // the earlier ones.
    Picture& shown = pictures_[display];
    shown.uri = picture.uri;
    if (picture.darkUri) shown.darkUri = picture.darkUri;
    if (picture.placement) shown.placement = picture.placement;
    if (picture.fill) shown.fill = picture.fill;
    ++sets_;
    return true;
}

// Replaces the whole picture, ignoring availability and refusal and leaving sets() unchanged.
void MemoryDesktopBackground::place(std::uint32_t display, Picture picture) { pictures_[display] = std::move(picture); }

} // namespace fernlow::platform
