#pragma once

#include <cstdint>
#include <filesystem>

namespace fernlow::wallpaper {

// The follow mode that would set a still of each screen's meadow as the desktop's own background picture and put the
// previous picture back afterwards. Setting the background differs between the Linux desktops (GNOME, KDE, Xfce) and
// is not done yet: the mode stays off, whatever is asked of it, and says so in the log.
class DesktopPicture {
public:
    bool isEnabled() const { return false; }
    bool isAvailable() const { return false; }
    void setEnabled(bool enabled);

    // A still of a screen's meadow is ready.
    void show(const std::filesystem::path& still, std::uint32_t display);
    // The screen is gone; its still is no longer needed.
    void forget(std::uint32_t display);
    // Puts back every picture the stills replaced.
    void restore();
};

} // namespace fernlow::wallpaper
