#pragma once

#include "Platform/DesktopBackground.h"

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::platform {

// GNOME's background, kept in org.gnome.desktop.background and read and written through gsettings (its full path,
// fixed arguments, no shell). GNOME shows one picture on every screen, so every display reads and sets the same one.
class GnomeDesktopBackground final : public DesktopBackground {
public:
    // Whether the running desktop takes its background from GNOME's settings and gsettings has them.
    static bool runs();

    bool isAvailable() const override;
    std::optional<Picture> current(std::uint32_t display) const override;
    bool set(std::uint32_t display, const Picture& picture) override;

    // gsettings prints and takes strings in GVariant's text form: quoted, with backslash escapes.
    static std::optional<std::string> parseString(std::string_view printed);
    static std::string quoted(std::string_view text);
};

} // namespace fernlow::platform
