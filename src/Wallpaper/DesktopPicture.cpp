#include "Wallpaper/DesktopPicture.h"

#include "Platform/Log.h"

namespace fernlow::wallpaper {

void DesktopPicture::setEnabled(bool enabled) {
    if (enabled) platform::logInfo("wallpaper", "The desktop picture cannot follow the meadow on this desktop yet");
}

// Nothing was ever replaced while the mode is off, so there is nothing to keep, drop or put back.
void DesktopPicture::show(const std::filesystem::path&, std::uint32_t) {}
void DesktopPicture::forget(std::uint32_t) {}
void DesktopPicture::restore() {}

} // namespace fernlow::wallpaper
