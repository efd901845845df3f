#pragma once

#include "Platform/Defaults.h"
#include "Platform/DesktopBackground.h"
#include "SceneBase/Theme.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>

namespace fernlow::wallpaper {

// The follow mode: while it is on, each screen's desktop background is a still of that screen's meadow. The picture a
// still first replaces on a screen is remembered in the defaults and put back when the mode is turned off or the
// program quits; a picture the user chose in the meantime stays. Main thread only, except the static still-file
// helpers, which touch only the file system.
class DesktopPicture {
public:
    static constexpr const char* followKey = "desktop.follow";
    static constexpr const char* originalKeyPrefix = "desktop.original.";
    static constexpr int jpegQuality = 90;

    // Takes the background's onReady for as long as it lives.
    DesktopPicture(platform::Defaults& defaults, platform::DesktopBackground& background);
    ~DesktopPicture();
    DesktopPicture(const DesktopPicture&) = delete;
    DesktopPicture& operator=(const DesktopPicture&) = delete;

    // "desktop.follow"; absent or not a Boolean reads as off.
    static bool isEnabled(const platform::Defaults& defaults);
    bool enabled() const { return isEnabled(d_); }
    // Stores the flag, then applies the stills (on) or puts the remembered pictures back (off).
    void setEnabled(bool enabled);
    // Whether this desktop lets the program set its background at all.
    bool isAvailable() const { return background_.isAvailable(); }

    // A screen's newest still, as its host reported it; applied at once.
    void show(const std::filesystem::path& still, std::uint32_t display);
    // The screen is gone: its still is no longer applied (nothing else changes).
    void forget(std::uint32_t display);
    // Sets each screen's still, remembering the picture it replaces the first time. Nothing while the mode is off.
    void apply();
    // Puts the remembered picture back on each screen that still shows one of the stills, and forgets it in any case.
    void restore();

    const std::map<std::uint32_t, std::filesystem::path>& stills() const { return stills_; }

    // $XDG_DATA_HOME/Wendle/Desktop.
    static std::filesystem::path folder();
    // folder()/<theme id>-v<cache version>-<width>x<height>.jpg
    static std::filesystem::path stillURL(const scene::Theme& theme, int width, int height);
    // Writes 8-bit BGRA rows (the fourth byte ignored) as an sRGB JPEG, first deleting the stills of the same theme
    // and size made under another cache version. False when nothing was written.
    static bool writeStill(std::span<const std::uint8_t> bgra, int width, int height, const std::filesystem::path& to);

private:
    std::optional<platform::DesktopBackground::Picture> original(std::uint32_t display) const;
    static std::string originalKey(std::uint32_t display);

    platform::Defaults& d_;
    platform::DesktopBackground& background_;
    // What was asked before the background knew its pictures; the later of the two wins.
    enum class Waiting { apply, restore };
    std::optional<Waiting> waiting_;
    std::map<std::uint32_t, std::filesystem::path> stills_;
};

} // namespace fernlow::wallpaper
