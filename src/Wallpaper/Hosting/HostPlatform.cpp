/*
 * Settles once which windowing route the meadow takes and words that choice for the log and the
 * user. detect() gathers the facts from the environment and the compositor, then hands them to
 * choose(), which does no I/O and derives the kind from them alone. The facts travel with the
 * result, so describe() can later say why X11 was picked.
 */
#include "Wallpaper/Hosting/HostPlatform.h"

#include "Platform/Log.h"
#include "Platform/Wayland/WaylandDisplay.h"
#include "SceneBase/Text.h"

#include <cstdlib>

namespace fernlow::wallpaper {

HostPlatform HostPlatform::choose(const Facts& facts) {
    HostPlatform chosen;
    chosen.facts = facts;
    // Any one of the three is enough: a set $WAYLAND_DISPLAY with no compositor answering gives
    // x11, whatever the offer flags say.
    if (facts.forceX11 || !facts.waylandSession || !facts.compositorAnswered) {
        chosen.kind = Kind::x11;
    } else if (facts.offersLayerShell) {
        chosen.kind = Kind::waylandLayerShell;
    } else {
        chosen.kind = Kind::waylandWithoutLayerShell;
    }
    return chosen;
}

HostPlatform HostPlatform::detect(bool forceX11) {
    Facts facts;
    facts.forceX11 = forceX11;
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as no Wayland session, the same as an unset one.
    facts.waylandSession = socket && *socket;
    // With X11 forced, the answer and offer facts stay false because nobody was asked, not because
    // the compositor lacks them.
    if (facts.waylandSession && !forceX11) {
        auto display = platform::WaylandDisplay::connect();
        if (display) {
            facts.compositorAnswered = true;
            facts.offersLayerShell = display.value()->offers(platform::WaylandDisplay::layerShellInterface);
            facts.offersForeignToplevel = display.value()->offers(platform::WaylandDisplay::foreignToplevelInterface);
        } else {
            // A failed connection is not fatal: compositorAnswered stays false, so choose() falls
            // to x11.
            platform::logWarning("desktop", display.error().message);
        }
    }
    return choose(facts);
}

std::string HostPlatform::describe() const {
    switch (kind) {
    case Kind::x11:
        // Tested before forceX11, so forcing X11 in a plain X11 session still reads as an X11
        // session.
        if (!facts.waylandSession) return "X11 session: the meadow runs in desktop windows";
        if (facts.forceX11) return "Wayland session, X11 forced: the meadow runs in desktop windows through XWayland";
        return "Wayland session whose compositor did not answer: the meadow runs in desktop windows through XWayland";
    case Kind::waylandLayerShell:
        return std::string("Wayland compositor with the background layer: the meadow runs on it, paced by frame "
                           "callbacks") +
               (facts.offersForeignToplevel ? " and the toplevel list" : "");
    case Kind::waylandWithoutLayerShell:
        return "Wayland compositor without the background layer: the meadow lives in the main window, and no "
               "desktop window is mapped (the compositor would stack it over the others)";
    }
    // Reached only if kind holds none of the enumerators.
    return {};
}

std::string HostPlatform::noticeTitle() {
    return scene::L("草地留在这个窗口里", "The meadow stays in this window");
}

std::string HostPlatform::noticeText() {
    return scene::L("这个 Wayland 会话没有可以放置动态草地的背景层，所以草地只在这个窗口里动。登录 X11 会话，或使用提供"
                    "背景层的桌面（KDE Plasma、Sway、Hyprland、Wayfire），草地就能铺在所有窗口后面。",
                    "This Wayland session has no background layer for the live meadow, so it lives in this window. "
                    "Log in to the X11 session, or use a desktop that offers one (KDE Plasma, Sway, Hyprland, "
                    "Wayfire), to have it behind all your windows.");
}

} // namespace fernlow::wallpaper
