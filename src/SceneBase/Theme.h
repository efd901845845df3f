#pragma once

#include "SceneBase/Vector.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fernlow::scene {

// A complete look preset of the meadow. Themes are plain values; consumers tell them apart by id through the
// predicates, which look at nothing else. Colours are linear RGB (a light's colour may exceed 1), directions are unit
// vectors in world axes (x right, y up, z towards the viewer).
struct Theme {
    // Which scene draws the theme.
    enum class Kind { pasture, fireflies, christmas };

    std::string id;
    std::string name;
    float3 sunDir;
    float3 sunColor;
    float3 skyZenith;
    float3 skyHorizon;
    float ambient = 0;
    float3 groundBounce;
    float3 fogColor;
    float fogDensity = 0;
    float3 fogWarm;
    float fogWarmth = 0;
    float3 grassRoot;
    float3 grassTip;
    float3 grassDry;
    float3 hillGrass;
    float3 hillDry;
    float flowerDensity = 0;
    float exposure = 0;
    float saturation = 0;
    float contrast = 0;
    float vignette = 0;
    float3 spriteWarm;
    float3 spriteCool;
    float3 spriteBounce;
    float3 cloudShadowTint;
    float cloudShadowStrength = 0;
    Kind kind = Kind::pasture;
    float starDensity = 0;
    float moonRadius = 0;
    float milkyWay = 0;
    std::optional<float3> moonDir{};
    float windStrength = 0;
    float3 fireflyColor{};
    float3 fireflyGrassLight{};
    float3 starColor{};
    float snow = 0;
    float straw = 0;
    float glitter = 0;
    float snowLight = 0;
    float3 lampColor{};
    float lampStrength = 0;

    // All fields, in declaration order.
    friend bool operator==(const Theme&, const Theme&) = default;

    // The presets, built once on first use.
    static const Theme& golden();
    static const Theme& meadowDusk();
    static const Theme& firstSnow();
    static const Theme& snowDusk();
    static const Theme& noel();
    static const Theme& day();
    static const Theme& night();
    static const Theme& christmas(); // "xmas", the snow scene

    static const Theme& standard(); // "golden"
    // The themes offered to the user, in gallery order: golden, meadow-dusk, first-snow, snow-dusk, noel.
    static std::span<const Theme> offered();
    // The scenes a shared flock may switch to: golden, first-snow, meadow-dusk, snow-dusk.
    static std::span<const Theme> sharedScenes();
    // The offered themes followed by day, night and xmas.
    static std::span<const Theme> all();

    // The first theme of all() with that id; the standard theme for any other text.
    static const Theme& named(std::string_view id);
    // golden, meadow-dusk, first-snow or snow-dusk.
    static const Theme& pasture(bool snow, bool dusk);

    bool isNoel() const;
    bool isDusk() const;
    // Every pasture theme with snow on the ground: first-snow, snow-dusk, noel.
    bool isFirstSnow() const;
    // The five offered themes use the wider, higher lens.
    bool usesOriginLens() const;
    // 2 for noel, 1 for the two dusks, 0 otherwise.
    float lightMode() const;

    // "Snow" or "Origin"; never translated.
    std::string collection() const;
    std::string landscapeTitle() const;
    std::string timeTitle() const;
    std::string sceneTitle() const;
};

} // namespace fernlow::scene
