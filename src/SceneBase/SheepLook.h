#pragma once

#include "SceneBase/FlowerKind.h"
#include "SceneBase/Vector.h"

#include "Platform/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fernlow::scene {

// A sheep's outfit: palette or custom wool, an optional flower, the scarf on or off and its optional custom colour.
// The user's own look lives in the settings and travels to friends inside the member record, so its JSON form is
// read by other members' machines, older ones among them.
struct SheepLook {
    // The wool palette; the raw value is the position.
    enum class Wool : int { ivory, apricot, peach, lilac, sky, sage, caramel, mist };
    // The scarf palette; the raw value is the colour 0xRRGGBB.
    enum class Scarf : std::uint32_t {
        gold = 0xFFCB5B,
        red = 0xE35349,
        pink = 0xF18AA9,
        violet = 0xA886DF,
        blue = 0x5797DF,
        teal = 0x3DAEA4,
        green = 0x78A656,
        brown = 0x945B43,
    };

    static constexpr std::array<Wool, 8> allWools{Wool::ivory, Wool::apricot, Wool::peach,   Wool::lilac,
                                                  Wool::sky,   Wool::sage,    Wool::caramel, Wool::mist};
    static constexpr std::array<Scarf, 8> allScarves{Scarf::gold, Scarf::red,  Scarf::pink,  Scarf::violet,
                                                     Scarf::blue, Scarf::teal, Scarf::green, Scarf::brown};

    Wool wool = Wool::ivory;
    std::optional<FlowerKind> flower = FlowerKind::orangeDaisy;
    bool scarf = true;
    std::optional<std::uint32_t> woolRGB;
    std::optional<std::uint32_t> scarfRGB;

    // The default look: ivory wool, an orange daisy, the gold scarf on.
    SheepLook() = default;
    SheepLook(Wool wool, std::optional<FlowerKind> flower, bool scarf, std::optional<std::uint32_t> woolRGB = std::nullopt,
              std::optional<std::uint32_t> scarfRGB = std::nullopt);

    std::uint32_t woolColor() const;
    std::uint32_t scarfColor() const;
    float3 woolTint() const;
    // The custom scarf dye with 1 in w, or all zero when the scarf is off or carries no custom colour.
    float4 scarfDye() const;
    // 0 without a flower, else the flower's raw value + 1.
    int flowerIndex() const;
    // Custom colours have no pre-drawn picture and must be rendered.
    bool needsPortrait() const;
    // The name of the look's pre-drawn picture: "a", the wool, the flower index and the scarf flag (the default
    // look is "a041").
    std::string portrait() const;

    void selectWool(Wool newWool);
    // A palette swatch selects that wool; any other colour becomes the custom wool over the nearest palette tint.
    void dyeWool(std::uint32_t rgb);
    // Puts the scarf on; gold is the plain scarf, any other colour a custom one.
    void dyeScarf(std::uint32_t rgb);
    // A new random look that differs from this one in wool and flower. `below(n)` draws uniformly from 0 to n - 1;
    // the default draws from the system's random source.
    void shuffle();
    void shuffle(const std::function<std::size_t(std::size_t)>& below);

    nlohmann::json toJson() const;
    // Fails when the object is not a look (missing or invalid wool or scarf, invalid flower); bad custom colours
    // only lose the colour.
    static platform::Result<SheepLook> fromJson(const nlohmann::json& json);

    friend bool operator==(const SheepLook&, const SheepLook&) = default;
};

constexpr int rawValue(SheepLook::Wool wool) { return static_cast<int>(wool); }
constexpr std::uint32_t rawValue(SheepLook::Scarf scarf) { return static_cast<std::uint32_t>(scarf); }
std::optional<SheepLook::Wool> woolFromRawValue(std::int64_t raw);
// Exactly the eight palette colours; none for any other.
std::optional<SheepLook::Scarf> scarfFromRawValue(std::uint32_t raw);

// The colour a palette wool stands for, as shown in pickers.
std::uint32_t swatch(SheepLook::Wool wool);
// The hand-set linear-light render tint of a palette wool.
float3 linear(SheepLook::Wool wool);
std::string title(SheepLook::Wool wool);
std::string title(SheepLook::Scarf scarf);

} // namespace fernlow::scene
