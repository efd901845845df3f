#pragma once

#include <string>

namespace fernlow::wallpaper {

// Where the desktop meadow can stand, chosen once at start from $WAYLAND_DISPLAY and what the compositor there
// offers.
struct HostPlatform {
    enum class Kind {
        // X11 windows of the desktop type: an X11 session, a Wayland session whose compositor does not answer, or X11
        // forced by the user (under Wayland through XWayland).
        x11,
        // A Wayland compositor that offers the background layer of the layer-shell protocol (KDE Plasma, Sway,
        // Hyprland, Wayfire).
        waylandLayerShell,
        // A Wayland compositor without it (GNOME): nothing of ours can stay behind its windows, while the desktop
        // background can still follow the meadow as a still.
        waylandWithoutLayerShell,
    };

    // What the choice is made from.
    struct Facts {
        bool forceX11 = false;
        // $WAYLAND_DISPLAY is set.
        bool waylandSession = false;
        // A compositor answered there.
        bool compositorAnswered = false;
        bool offersLayerShell = false;
        // Maximised and full-screen windows per output, for the pace rules.
        bool offersForeignToplevel = false;

        friend bool operator==(const Facts&, const Facts&) = default;
    };

    // "desktop.didExplainWayland.v1": the user was told once that this Wayland desktop keeps the meadow still.
    static constexpr const char* noticeKey = "desktop.didExplainWayland.v1";

    Kind kind = Kind::x11;
    Facts facts;

    static HostPlatform choose(const Facts& facts);
    // Reads $WAYLAND_DISPLAY and asks the compositor what it offers; asks nothing when X11 is forced.
    static HostPlatform detect(bool forceX11);

    // One line for the log: the platform, why, and what the meadow runs on.
    std::string describe() const;
    // Whether the user is to be told, once, that the live meadow needs another session.
    bool needsNotice() const { return kind == Kind::waylandWithoutLayerShell; }
    // That telling, in the interface language.
    static std::string noticeTitle();
    static std::string noticeText();
};

} // namespace fernlow::wallpaper
