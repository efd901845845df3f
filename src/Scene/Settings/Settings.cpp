/*
 * Keeps user preferences in a defaults store that is held by reference, so the store must outlive
 * the object. Getters replace a missing entry with a default, and setters write straight through.
 * The look is the one value that travels as JSON bytes. The key strings tie each getter to its
 * setter and to what is already stored, so a changed key leaves the old value unread.
 */
#include "Scene/Settings/Settings.h"

#include <nlohmann/json.hpp>

namespace fernlow::scene {

namespace {

constexpr const char* lookKey = "sheepLook.v1";
constexpr const char* qualityKey = "quality";
constexpr const char* interactiveKey = "interactive";
constexpr const char* pausedKey = "paused";
constexpr const char* themeKey = "theme";
constexpr const char* welcomedKey = "welcomed";
constexpr const char* awaitingApplyKey = "welcome.awaitingApply";

// Each theme id gets its own key, so marking one theme's tip leaves the others unshown.
std::string tipKey(const Theme& theme) { return "tip." + theme.id; }

} // namespace

Settings::Settings(platform::Defaults& defaults) : d(defaults) {}

std::optional<SheepLook> Settings::sheepLook() const {
    const auto data = d.data(lookKey);
    if (!data) return std::nullopt;
    // The last argument turns parse exceptions off: malformed bytes give a discarded value, which
    // goes on to fromJson instead of throwing here.
    const auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    auto look = SheepLook::fromJson(json);
    if (!look) return std::nullopt;
    return std::move(look).value();
}

void Settings::setSheepLook(const std::optional<SheepLook>& look) {
    if (!look) {
        d.remove(lookKey);
        return;
    }
    const std::string text = look->toJson().dump();
    d.set(lookKey, platform::DefaultsValue(platform::Data(text.begin(), text.end())));
}

Quality Settings::quality() const {
    const auto word = d.string(qualityKey);
    // A stored word that qualityFromRawValue does not know ends like no word at all.
    const auto quality = word ? qualityFromRawValue(*word) : std::nullopt;
    return quality.value_or(Quality::balanced);
}

void Settings::setQuality(Quality quality) { d.set(qualityKey, std::string(rawValue(quality))); }

bool Settings::interactive() const { return d.boolean(interactiveKey).value_or(true); }
void Settings::setInteractive(bool interactive) { d.set(interactiveKey, interactive); }

bool Settings::paused() const { return d.boolean(pausedKey).value_or(false); }
void Settings::setPaused(bool paused) { d.set(pausedKey, paused); }

std::string Settings::themeID() const { return d.string(themeKey).value_or(Theme::standard().id); }
void Settings::setThemeID(std::string_view id) { d.set(themeKey, std::string(id)); }

bool Settings::hasShownTip(const Theme& theme) const { return d.boolean(tipKey(theme)).value_or(false); }
void Settings::markTipShown(const Theme& theme) { d.set(tipKey(theme), true); }

void Settings::setWelcomed(bool welcomed) { d.set(welcomedKey, welcomed); }
// The stored flag is inverted, so a store without the key asks for the welcome.
bool Settings::needsWelcome() const { return !d.boolean(welcomedKey).value_or(false); }

bool Settings::awaitingApply() const { return d.boolean(awaitingApplyKey).value_or(false); }
void Settings::setAwaitingApply(bool awaiting) { d.set(awaitingApplyKey, awaiting); }

} // namespace fernlow::scene
