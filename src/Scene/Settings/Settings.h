#pragma once

#include "Platform/Defaults.h"
#include "SceneBase/Quality.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"

#include <optional>
#include <string>
#include <string_view>

namespace fernlow::scene {

// A thin object over a user-defaults store: every property reads or writes its key directly and nothing is cached,
// so two Settings over one store always agree. Unreadable values read as their defaults.
class Settings final {
public:
    explicit Settings(platform::Defaults& defaults = platform::Defaults::standard());

    // The user's own look (JSON data under "sheepLook.v1"); none when absent or undecodable. Writing none removes it.
    std::optional<SheepLook> sheepLook() const;
    void setSheepLook(const std::optional<SheepLook>& look);

    // "quality": balanced for anything but the three words.
    Quality quality() const;
    void setQuality(Quality quality);

    // "interactive": true unless a Boolean false is stored.
    bool interactive() const;
    void setInteractive(bool interactive);

    // "paused": false unless stored.
    bool paused() const;
    void setPaused(bool paused);

    // "theme": the standard theme's id unless stored.
    std::string themeID() const;
    void setThemeID(std::string_view id);

    // "tip." followed by the theme's id.
    bool hasShownTip(const Theme& theme) const;
    void markTipShown(const Theme& theme);

    // "welcomed", set when the welcome flow ends; the welcome is needed until then.
    void setWelcomed(bool welcomed);
    bool needsWelcome() const;

    // "welcome.awaitingApply": the welcome flow ended while only windows were shown.
    bool awaitingApply() const;
    void setAwaitingApply(bool awaiting);

    platform::Defaults& d;
};

} // namespace fernlow::scene
