/*
 * Compares each Theme preset with a hand-written table, then checks the lists, id lookup,
 * predicates, equality and titles that rest on the presets. presets() holds the expected themes;
 * PresetsHoldTheirValues looks each id up through Theme::named and passes the pair to
 * expectSameFields, which names the field that differs. Floats are compared exactly, so the
 * helpers n and lit must give the same bits as the values under test. The later tests copy a
 * preset and change one field, to separate what depends on the id, the kind or the name.
 */
#include "SceneBase/Theme.h"

#include "SceneBase/AppLanguage.h"
#include "VectorPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fernlow::scene {
namespace {

// Scales a direction to unit length, so the table can hold short decimals. For golden, 0.74² +
// 0.3² + 0.6² = 0.9976, whose root is about 0.9988, so y moves from 0.3 to about 0.3004. At least
// one component must be non-zero, or the division has no meaning. Another order of operations
// could change the last bit and fail the exact comparison.
float3 n(float x, float y, float z) {
    const float3 v{x, y, z};
    return v / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Multiplies each channel by a strength, which keeps brightness and hue apart in the table:
// lit(2.95, {1, 0.77, 0.55}) is about {2.95, 2.27, 1.62}. Results may exceed 1 and are not
// clamped.
float3 lit(float k, float3 colour) { return {k * colour.x, k * colour.y, k * colour.z}; }

// Pairs the id used for the lookup with the expected theme. The theme repeats the id, and both
// copies must agree, because the found theme is compared with each of them.
struct Preset {
    std::string id;
    Theme theme;
};

// Every preset as a table of its 42 values, written out on its own rather than derived, so that a wrong derivation
// of the dusks, first snow or Christmas Eve shows up as the field it got wrong.
const std::vector<Preset>& presets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each entry is a lambda called on the spot, which fills a Theme by field name. A field
    // left out would keep whatever Theme starts with, so a new field needs a line in each entry
    // and a check in expectSameFields.
    static const std::vector<Preset> table = {
    {"golden", [] {
         // Golden is also the standard theme and the fallback for unknown ids, so a change to
         // these values shows wherever a lookup fails.
         Theme t;
         t.id = "golden";
         t.name = "Fernlow Origin";
         t.sunDir = n(0.74f, 0.3f, -0.6f);
         t.sunColor = lit(2.95f, {1.0f, 0.77f, 0.55f});
         t.skyZenith = float3{0.135f, 0.246f, 0.425f};
         t.skyHorizon = float3{0.46f, 0.56f, 0.76f};
         t.ambient = 2.65f;
         t.groundBounce = float3{0.15f, 0.16f, 0.095f};
         t.fogColor = float3{0.21f, 0.225f, 0.34f};
         t.fogDensity = 0.00036f;
         t.fogWarm = float3{0.86f, 0.7f, 0.58f};
         t.fogWarmth = 0.42f;
         t.grassRoot = float3{0.032f, 0.054f, 0.017f};
         t.grassTip = float3{0.103f, 0.196f, 0.026f};
         t.grassDry = float3{0.29f, 0.285f, 0.115f};
         t.hillGrass = float3{0.04f, 0.071f, 0.025f};
         t.hillDry = float3{0.11f, 0.1f, 0.05f};
         t.flowerDensity = 0.165f;
         t.exposure = 0.9f;
         t.saturation = 0.96f;
         t.contrast = 0.952f;
         t.vignette = 0.18f;
         t.spriteWarm = float3{0.99f, 0.89f, 0.78f};
         t.spriteCool = float3{0.22f, 0.202f, 0.26f};
         t.spriteBounce = float3{0.19f, 0.15f, 0.092f};
         t.cloudShadowTint = float3{0.53f, 0.54f, 0.74f};
         t.cloudShadowStrength = 0.48f;
         t.kind = Theme::Kind::pasture;
         t.starDensity = 0.0f;
         t.moonRadius = 0.0f;
         t.milkyWay = 0.0f;
         // An absent direction differs from a zero vector; equality tells an empty optional from
         // any held value.
         t.moonDir = std::nullopt;
         t.windStrength = 1.0f;
         t.fireflyColor = float3{0.74f, 1.0f, 0.32f};
         t.fireflyGrassLight = float3{0.3f, 0.55f, 0.16f};
         t.starColor = float3{0.86f, 0.92f, 1.0f};
         t.snow = 0.0f;
         t.straw = 0.0f;
         t.glitter = 0.0f;
         t.snowLight = 0.0f;
         t.lampColor = float3{1.0f, 0.62f, 0.26f};
         t.lampStrength = 0.0f;
         return t;
     }()},
    {"meadow-dusk", [] {
         // Compared with golden, the near grass, flower density, exposure and wind are unchanged.
         // The sun, sky, fog, hills, sprites and cloud shadows take new values.
         Theme t;
         t.id = "meadow-dusk";
         t.name = "Fernlow Origin";
         // The sun stands lower than in golden, with y 0.18 against 0.3 before scaling.
         t.sunDir = n(0.78f, 0.18f, -0.6f);
         // Stronger but much redder than golden: red rises from 2.95 to 3.85, while blue falls
         // from about 1.62 to about 0.81.
         t.sunColor = lit(3.85f, {1.0f, 0.51f, 0.21f});
         t.skyZenith = float3{0.112f, 0.166f, 0.345f};
         t.skyHorizon = float3{0.29f, 0.2f, 0.32f};
         t.ambient = 1.85f;
         t.groundBounce = float3{0.11f, 0.115f, 0.068f};
         t.fogColor = float3{0.114f, 0.125f, 0.268f};
         t.fogDensity = 0.00075f;
         t.fogWarm = float3{0.31f, 0.148f, 0.22f};
         t.fogWarmth = 0.5f;
         t.grassRoot = float3{0.032f, 0.054f, 0.017f};
         t.grassTip = float3{0.103f, 0.196f, 0.026f};
         t.grassDry = float3{0.29f, 0.285f, 0.115f};
         t.hillGrass = float3{0.023f, 0.031f, 0.062f};
         t.hillDry = float3{0.046f, 0.04f, 0.069f};
         t.flowerDensity = 0.165f;
         t.exposure = 0.9f;
         t.saturation = 0.985f;
         t.contrast = 0.975f;
         t.vignette = 0.085f;
         t.spriteWarm = float3{1.0f, 0.588f, 0.335f};
         t.spriteCool = float3{0.219f, 0.166f, 0.238f};
         t.spriteBounce = float3{0.14f, 0.107f, 0.083f};
         t.cloudShadowTint = float3{0.44f, 0.54f, 0.8f};
         t.cloudShadowStrength = 0.49f;
         t.kind = Theme::Kind::pasture;
         t.starDensity = 0.0f;
         t.moonRadius = 0.0f;
         t.milkyWay = 0.0f;
         t.moonDir = std::nullopt;
         t.windStrength = 1.0f;
         t.fireflyColor = float3{0.74f, 1.0f, 0.32f};
         t.fireflyGrassLight = float3{0.3f, 0.55f, 0.16f};
         t.starColor = float3{0.86f, 0.92f, 1.0f};
         t.snow = 0.0f;
         t.straw = 0.0f;
         t.glitter = 0.0f;
         t.snowLight = 0.0f;
         t.lampColor = float3{1.0f, 0.62f, 0.26f};
         t.lampStrength = 0.0f;
         return t;
     }()},
    {"first-snow", [] {
         // Shares golden's sun direction, exposure, saturation, contrast and vignette; the light,
         // ground, fog and sprite colours differ.
         Theme t;
         t.id = "first-snow";
         t.name = "Fernlow Snow";
         t.sunDir = n(0.74f, 0.3f, -0.6f);
         t.sunColor = lit(2.3f, {1.0f, 0.661f, 0.45f});
         t.skyZenith = float3{0.126f, 0.16f, 0.268f};
         t.skyHorizon = float3{0.44f, 0.43f, 0.58f};
         t.ambient = 2.25f;
         t.groundBounce = float3{0.3f, 0.29f, 0.35f};
         t.fogColor = float3{0.235f, 0.25f, 0.38f};
         t.fogDensity = 0.00056f;
         // Red is above 1 here, so the fog colours are not limited to the range from 0 to 1.
         t.fogWarm = float3{1.04f, 0.62f, 0.45f};
         t.fogWarmth = 0.57f;
         t.grassRoot = float3{0.045f, 0.053f, 0.036f};
         t.grassTip = float3{0.202f, 0.225f, 0.117f};
         t.grassDry = float3{0.362f, 0.286f, 0.152f};
         t.hillGrass = float3{0.061f, 0.073f, 0.089f};
         t.hillDry = float3{0.12f, 0.116f, 0.12f};
         // Flowers are thinned from golden's 0.165 to 0.006, not removed; only xmas uses 0.
         t.flowerDensity = 0.006f;
         t.exposure = 0.9f;
         t.saturation = 0.96f;
         t.contrast = 0.952f;
         t.vignette = 0.18f;
         t.spriteWarm = float3{1.0f, 0.801f, 0.651f};
         t.spriteCool = float3{0.235f, 0.208f, 0.275f};
         t.spriteBounce = float3{0.3f, 0.24f, 0.241f};
         t.cloudShadowTint = float3{0.54f, 0.61f, 0.84f};
         t.cloudShadowStrength = 0.28f;
         t.kind = Theme::Kind::pasture;
         t.starDensity = 0.0f;
         t.moonRadius = 0.0f;
         t.milkyWay = 0.0f;
         t.moonDir = std::nullopt;
         t.windStrength = 0.74f;
         t.fireflyColor = float3{0.74f, 1.0f, 0.32f};
         t.fireflyGrassLight = float3{0.3f, 0.55f, 0.16f};
         t.starColor = float3{0.86f, 0.92f, 1.0f};
         // Stays 0 although isFirstSnow() is true for this id. In this table only xmas sets the
         // snow field.
         t.snow = 0.0f;
         t.straw = 0.0f;
         t.glitter = 0.0f;
         t.snowLight = 0.0f;
         t.lampColor = float3{1.0f, 0.62f, 0.26f};
         t.lampStrength = 0.0f;
         return t;
     }()},
    {"snow-dusk", [] {
         // Combines two other presets. Sun direction, sky, fog, hills, saturation, contrast and
         // vignette equal those of meadow-dusk, while near grass, flower density and wind equal
         // those of first-snow. Ground bounce, sprite bounce, ambient and cloud shadow strength
         // are its own.
         Theme t;
         t.id = "snow-dusk";
         t.name = "Fernlow Snow";
         t.sunDir = n(0.78f, 0.18f, -0.6f);
         // The hue of meadow-dusk at a lower strength: 2.0 in place of 3.85.
         t.sunColor = lit(2.0f, {1.0f, 0.51f, 0.21f});
         t.skyZenith = float3{0.112f, 0.166f, 0.345f};
         t.skyHorizon = float3{0.29f, 0.2f, 0.32f};
         t.ambient = 1.55f;
         t.groundBounce = float3{0.22f, 0.17f, 0.27f};
         t.fogColor = float3{0.114f, 0.125f, 0.268f};
         t.fogDensity = 0.00075f;
         t.fogWarm = float3{0.31f, 0.148f, 0.22f};
         t.fogWarmth = 0.5f;
         t.grassRoot = float3{0.045f, 0.053f, 0.036f};
         t.grassTip = float3{0.202f, 0.225f, 0.117f};
         t.grassDry = float3{0.362f, 0.286f, 0.152f};
         t.hillGrass = float3{0.023f, 0.031f, 0.062f};
         t.hillDry = float3{0.046f, 0.04f, 0.069f};
         t.flowerDensity = 0.006f;
         t.exposure = 0.9f;
         t.saturation = 0.985f;
         t.contrast = 0.975f;
         t.vignette = 0.085f;
         t.spriteWarm = float3{1.0f, 0.588f, 0.335f};
         t.spriteCool = float3{0.219f, 0.166f, 0.238f};
         t.spriteBounce = float3{0.284f, 0.188f, 0.236f};
         t.cloudShadowTint = float3{0.44f, 0.54f, 0.8f};
         t.cloudShadowStrength = 0.25f;
         t.kind = Theme::Kind::pasture;
         t.starDensity = 0.0f;
         t.moonRadius = 0.0f;
         t.milkyWay = 0.0f;
         t.moonDir = std::nullopt;
         t.windStrength = 0.74f;
         t.fireflyColor = float3{0.74f, 1.0f, 0.32f};
         t.fireflyGrassLight = float3{0.3f, 0.55f, 0.16f};
         t.starColor = float3{0.86f, 0.92f, 1.0f};
         t.snow = 0.0f;
         t.straw = 0.0f;
         t.glitter = 0.0f;
         t.snowLight = 0.0f;
         t.lampColor = float3{1.0f, 0.62f, 0.26f};
         t.lampStrength = 0.0f;
         return t;
     }()},
    {"noel", [] {
         // Kept as a pasture kind, unlike xmas, although the two share the same name. The id tells
         // them apart.
         Theme t;
         t.id = "noel";
         t.name = "平安夜";
         t.sunDir = n(0.78f, 0.238f, -0.68f);
         // Blue is the strongest channel, at 0.56, and red falls to about 0.23, the reverse of the
         // warm suns above.
         t.sunColor = lit(0.56f, {0.41f, 0.65f, 1.0f});
         t.skyZenith = float3{0.046f, 0.076f, 0.134f};
         t.skyHorizon = float3{0.04f, 0.1f, 0.178f};
         t.ambient = 1.18f;
         t.groundBounce = float3{0.051f, 0.081f, 0.134f};
         t.fogColor = float3{0.004f, 0.026f, 0.051f};
         t.fogDensity = 0.00049f;
         t.fogWarm = float3{0.004f, 0.036f, 0.075f};
         t.fogWarmth = 0.5f;
         t.grassRoot = float3{0.013f, 0.059f, 0.036f};
         t.grassTip = float3{0.049f, 0.289f, 0.155f};
         t.grassDry = float3{0.14f, 0.23f, 0.185f};
         t.hillGrass = float3{0.004f, 0.009f, 0.018f};
         t.hillDry = float3{0.005f, 0.014f, 0.024f};
         t.flowerDensity = 0.006f;
         t.exposure = 0.9f;
         t.saturation = 1.02f;
         t.contrast = 1.0f;
         t.vignette = 0.15f;
         t.spriteWarm = float3{0.65f, 0.665f, 0.754f};
         t.spriteCool = float3{0.074f, 0.091f, 0.135f};
         t.spriteBounce = float3{0.051f, 0.07f, 0.104f};
         t.cloudShadowTint = float3{0.42f, 0.56f, 0.81f};
         t.cloudShadowStrength = 0.2f;
         t.kind = Theme::Kind::pasture;
         t.starDensity = 0.0f;
         t.moonRadius = 0.0f;
         t.milkyWay = 0.0f;
         t.moonDir = std::nullopt;
         t.windStrength = 0.57f;
         t.fireflyColor = float3{0.74f, 1.0f, 0.32f};
         t.fireflyGrassLight = float3{0.3f, 0.55f, 0.16f};
         t.starColor = float3{0.86f, 0.92f, 1.0f};
         t.snow = 0.0f;
         t.straw = 0.0f;
         t.glitter = 0.0f;
         t.snowLight = 0.0f;
         t.lampColor = float3{1.0f, 0.62f, 0.26f};
         t.lampStrength = 0.0f;
         return t;
     }()},
    {"day", [] {
         // The sun is on the other side from the pastures above: x is negative here and positive
         // there.
         Theme t;
         t.id = "day";
         t.name = "晴日";
         // These components are further from unit length than golden's: the root is about 0.946,
         // so y becomes about 0.465.
         t.sunDir = n(-0.7f, 0.44f, -0.46f);
         t.sunColor = lit(2.7f, {1.0f, 0.93f, 0.8f});
         t.skyZenith = float3{0.1f, 0.27f, 0.7f};
         t.skyHorizon = float3{0.46f, 0.66f, 0.92f};
         t.ambient = 1.0f;
         t.groundBounce = float3{0.09f, 0.15f, 0.05f};
         t.fogColor = float3{0.56f, 0.71f, 0.9f};
         t.fogDensity = 0.0005f;
         t.fogWarm = float3{0.8f, 0.84f, 0.9f};
         t.fogWarmth = 0.5f;
         t.grassRoot = float3{0.006f, 0.03f, 0.008f};
         t.grassTip = float3{0.075f, 0.235f, 0.036f};
         t.grassDry = float3{0.36f, 0.38f, 0.09f};
         t.hillGrass = float3{0.05f, 0.14f, 0.03f};
         t.hillDry = float3{0.15f, 0.16f, 0.06f};
         t.flowerDensity = 0.3f;
         t.exposure = 0.86f;
         t.saturation = 1.04f;
         t.contrast = 1.06f;
         t.vignette = 0.18f;
         t.spriteWarm = float3{1.0f, 0.975f, 0.92f};
         t.spriteCool = float3{0.5f, 0.57f, 0.72f};
         t.spriteBounce = float3{0.36f, 0.5f, 0.26f};
         t.cloudShadowTint = float3{0.56f, 0.64f, 0.74f};
         t.cloudShadowStrength = 0.55f;
         t.kind = Theme::Kind::pasture;
         t.starDensity = 0.0f;
         t.moonRadius = 0.0f;
         t.milkyWay = 0.0f;
         t.moonDir = std::nullopt;
         t.windStrength = 1.0f;
         t.fireflyColor = float3{0.74f, 1.0f, 0.32f};
         t.fireflyGrassLight = float3{0.3f, 0.55f, 0.16f};
         t.starColor = float3{0.86f, 0.92f, 1.0f};
         t.snow = 0.0f;
         t.straw = 0.0f;
         t.glitter = 0.0f;
         t.snowLight = 0.0f;
         t.lampColor = float3{1.0f, 0.62f, 0.26f};
         t.lampStrength = 0.0f;
         return t;
     }()},
    {"night", [] {
         // The only entry of the fireflies kind, and the only one with a Milky Way value or a moon
         // direction.
         Theme t;
         t.id = "night";
         t.name = "夏夜";
         t.sunDir = n(-0.55f, 0.36f, -0.75f);
         t.sunColor = lit(1.05f, {0.58f, 0.7f, 1.0f});
         t.skyZenith = float3{0.005f, 0.011f, 0.04f};
         t.skyHorizon = float3{0.02f, 0.036f, 0.086f};
         // The highest ambient value in the table, set against sky and ground colours that are
         // close to black.
         t.ambient = 5.0f;
         t.groundBounce = float3{0.003f, 0.006f, 0.01f};
         t.fogColor = float3{0.02f, 0.034f, 0.075f};
         t.fogDensity = 0.00046f;
         t.fogWarm = float3{0.06f, 0.078f, 0.13f};
         t.fogWarmth = 0.7f;
         t.grassRoot = float3{0.004f, 0.018f, 0.02f};
         t.grassTip = float3{0.04f, 0.12f, 0.1f};
         t.grassDry = float3{0.15f, 0.18f, 0.15f};
         t.hillGrass = float3{0.03f, 0.085f, 0.075f};
         t.hillDry = float3{0.08f, 0.095f, 0.09f};
         t.flowerDensity = 0.07f;
         t.exposure = 1.0f;
         t.saturation = 1.0f;
         t.contrast = 1.0f;
         t.vignette = 0.26f;
         t.spriteWarm = float3{0.7f, 0.78f, 0.92f};
         t.spriteCool = float3{0.16f, 0.2f, 0.3f};
         t.spriteBounce = float3{0.08f, 0.14f, 0.12f};
         t.cloudShadowTint = float3{0.7f, 0.74f, 0.86f};
         t.cloudShadowStrength = 0.0f;
         t.kind = Theme::Kind::fireflies;
         t.starDensity = 1.0f;
         t.moonRadius = 0.0f;
         t.milkyWay = 1.0f;
         // Already within rounding of unit length, but still passed through n so that the stored
         // bits match. The moon radius stays 0 even though a direction is set.
         t.moonDir = n(-0.2383f, 0.1736f, -0.9556f);
         t.windStrength = 0.55f;
         t.fireflyColor = float3{0.74f, 1.0f, 0.32f};
         t.fireflyGrassLight = float3{0.3f, 0.55f, 0.16f};
         t.starColor = float3{0.86f, 0.92f, 1.0f};
         t.snow = 0.0f;
         t.straw = 0.0f;
         t.glitter = 0.0f;
         t.snowLight = 0.0f;
         t.lampColor = float3{1.0f, 0.62f, 0.26f};
         t.lampStrength = 0.0f;
         return t;
     }()},
    {"xmas", [] {
         // The only entry of the christmas kind. Its id is xmas, although the accessor is called
         // christmas().
         Theme t;
         t.id = "xmas";
         t.name = "平安夜";
         // With y at 0.02 the sun is almost level with the horizon, the lowest in the table.
         t.sunDir = n(-0.3f, 0.02f, -0.95f);
         t.sunColor = lit(1.4f, {1.0f, 0.56f, 0.5f});
         t.skyZenith = float3{0.01f, 0.03f, 0.125f};
         t.skyHorizon = float3{0.12f, 0.2f, 0.56f};
         t.ambient = 1.0f;
         t.groundBounce = float3{0.1f, 0.11f, 0.2f};
         t.fogColor = float3{0.26f, 0.31f, 0.66f};
         t.fogDensity = 0.00045f;
         t.fogWarm = float3{1.25f, 0.6f, 0.38f};
         t.fogWarmth = 0.18f;
         t.grassRoot = float3{0.1f, 0.085f, 0.07f};
         t.grassTip = float3{0.42f, 0.36f, 0.26f};
         t.grassDry = float3{0.5f, 0.42f, 0.3f};
         t.hillGrass = float3{0.86f, 0.89f, 0.97f};
         t.hillDry = float3{0.08f, 0.075f, 0.085f};
         t.flowerDensity = 0.0f;
         t.exposure = 1.0f;
         t.saturation = 0.98f;
         t.contrast = 1.08f;
         t.vignette = 0.26f;
         t.spriteWarm = float3{1.0f, 0.64f, 0.5f};
         t.spriteCool = float3{0.36f, 0.37f, 0.58f};
         t.spriteBounce = float3{0.4f, 0.4f, 0.62f};
         t.cloudShadowTint = float3{0.7f, 0.74f, 0.86f};
         t.cloudShadowStrength = 0.0f;
         t.kind = Theme::Kind::christmas;
         t.starDensity = 0.16f;
         t.moonRadius = 0.0f;
         t.milkyWay = 0.0f;
         t.moonDir = std::nullopt;
         t.windStrength = 0.35f;
         t.fireflyColor = float3{0.74f, 1.0f, 0.32f};
         t.fireflyGrassLight = float3{0.3f, 0.55f, 0.16f};
         t.starColor = float3{0.86f, 0.92f, 1.0f};
         // Snow, glitter, snow light and lamp strength are non-zero only in this entry.
         t.snow = 1.0f;
         t.straw = 0.0f;
         t.glitter = 1.0f;
         t.snowLight = 1.05f;
         // Slightly different from the lamp colour that the other seven entries share, so it must
         // not be replaced by the common value.
         t.lampColor = float3{1.0f, 0.6f, 0.24f};
         t.lampStrength = 1.0f;
         return t;
     }()},
    };
    return table;
}

// Checks the 42 fields one by one and without tolerance, so that a failure prints the preset's id
// and the field's name. The checks do not stop at the first difference, so one run lists each
// wrong field. operator== alone could only say that something differs.
void expectSameFields(const Theme& actual, const Theme& expected) {
    EXPECT_EQ(actual.id, expected.id) << expected.id << " id";
    EXPECT_EQ(actual.name, expected.name) << expected.id << " name";
    EXPECT_EQ(actual.sunDir, expected.sunDir) << expected.id << " sunDir";
    EXPECT_EQ(actual.sunColor, expected.sunColor) << expected.id << " sunColor";
    EXPECT_EQ(actual.skyZenith, expected.skyZenith) << expected.id << " skyZenith";
    EXPECT_EQ(actual.skyHorizon, expected.skyHorizon) << expected.id << " skyHorizon";
    EXPECT_EQ(actual.ambient, expected.ambient) << expected.id << " ambient";
    EXPECT_EQ(actual.groundBounce, expected.groundBounce) << expected.id << " groundBounce";
    EXPECT_EQ(actual.fogColor, expected.fogColor) << expected.id << " fogColor";
    EXPECT_EQ(actual.fogDensity, expected.fogDensity) << expected.id << " fogDensity";
    EXPECT_EQ(actual.fogWarm, expected.fogWarm) << expected.id << " fogWarm";
    EXPECT_EQ(actual.fogWarmth, expected.fogWarmth) << expected.id << " fogWarmth";
    EXPECT_EQ(actual.grassRoot, expected.grassRoot) << expected.id << " grassRoot";
    EXPECT_EQ(actual.grassTip, expected.grassTip) << expected.id << " grassTip";
    EXPECT_EQ(actual.grassDry, expected.grassDry) << expected.id << " grassDry";
    EXPECT_EQ(actual.hillGrass, expected.hillGrass) << expected.id << " hillGrass";
    EXPECT_EQ(actual.hillDry, expected.hillDry) << expected.id << " hillDry";
    EXPECT_EQ(actual.flowerDensity, expected.flowerDensity) << expected.id << " flowerDensity";
    EXPECT_EQ(actual.exposure, expected.exposure) << expected.id << " exposure";
    EXPECT_EQ(actual.saturation, expected.saturation) << expected.id << " saturation";
    EXPECT_EQ(actual.contrast, expected.contrast) << expected.id << " contrast";
    EXPECT_EQ(actual.vignette, expected.vignette) << expected.id << " vignette";
    EXPECT_EQ(actual.spriteWarm, expected.spriteWarm) << expected.id << " spriteWarm";
    EXPECT_EQ(actual.spriteCool, expected.spriteCool) << expected.id << " spriteCool";
    EXPECT_EQ(actual.spriteBounce, expected.spriteBounce) << expected.id << " spriteBounce";
    EXPECT_EQ(actual.cloudShadowTint, expected.cloudShadowTint) << expected.id << " cloudShadowTint";
    EXPECT_EQ(actual.cloudShadowStrength, expected.cloudShadowStrength) << expected.id << " cloudShadowStrength";
    EXPECT_EQ(actual.kind, expected.kind) << expected.id << " kind";
    EXPECT_EQ(actual.starDensity, expected.starDensity) << expected.id << " starDensity";
    EXPECT_EQ(actual.moonRadius, expected.moonRadius) << expected.id << " moonRadius";
    EXPECT_EQ(actual.milkyWay, expected.milkyWay) << expected.id << " milkyWay";
    EXPECT_EQ(actual.moonDir, expected.moonDir) << expected.id << " moonDir";
    EXPECT_EQ(actual.windStrength, expected.windStrength) << expected.id << " windStrength";
    EXPECT_EQ(actual.fireflyColor, expected.fireflyColor) << expected.id << " fireflyColor";
    EXPECT_EQ(actual.fireflyGrassLight, expected.fireflyGrassLight) << expected.id << " fireflyGrassLight";
    EXPECT_EQ(actual.starColor, expected.starColor) << expected.id << " starColor";
    EXPECT_EQ(actual.snow, expected.snow) << expected.id << " snow";
    EXPECT_EQ(actual.straw, expected.straw) << expected.id << " straw";
    EXPECT_EQ(actual.glitter, expected.glitter) << expected.id << " glitter";
    EXPECT_EQ(actual.snowLight, expected.snowLight) << expected.id << " snowLight";
    EXPECT_EQ(actual.lampColor, expected.lampColor) << expected.id << " lampColor";
    EXPECT_EQ(actual.lampStrength, expected.lampStrength) << expected.id << " lampStrength";
}

TEST(Theme, PresetsHoldTheirValues) {
    for (const Preset& preset : presets()) {
        // An unknown id would give the golden theme and not an error, so the id must be checked
        // before the fields.
        const Theme& actual = Theme::named(preset.id);
        // Stops here on a wrong id; otherwise the comparison below would list the fields of an
        // unrelated preset.
        ASSERT_EQ(actual.id, preset.id);
        expectSameFields(actual, preset.theme);
        // Tests operator== itself on themes that should be equal; the field checks above do not
        // use it.
        EXPECT_TRUE(actual == preset.theme) << preset.id;
    }
}

TEST(Theme, AccessorsAndListsHoldThePresetsInOrder) {
    EXPECT_EQ(Theme::golden().id, "golden");
    EXPECT_EQ(Theme::meadowDusk().id, "meadow-dusk");
    EXPECT_EQ(Theme::firstSnow().id, "first-snow");
    EXPECT_EQ(Theme::snowDusk().id, "snow-dusk");
    EXPECT_EQ(Theme::noel().id, "noel");
    EXPECT_EQ(Theme::day().id, "day");
    EXPECT_EQ(Theme::night().id, "night");
    EXPECT_EQ(Theme::christmas().id, "xmas");
    EXPECT_EQ(Theme::standard(), Theme::golden());

    // Reduces a list to its ids, so that a failure prints short names in order.
    const auto ids = [](std::span<const Theme> themes) {
        std::vector<std::string> out;
        for (const Theme& theme : themes) out.push_back(theme.id);
        return out;
    };
    using Ids = std::vector<std::string>;
    // Both content and order are fixed. The full list is the offered five followed by day, night
    // and xmas.
    EXPECT_EQ(ids(Theme::offered()), (Ids{"golden", "meadow-dusk", "first-snow", "snow-dusk", "noel"}));
    // Not just a shorter offered(): noel is left out, and the two dusks come after the two day
    // scenes.
    EXPECT_EQ(ids(Theme::sharedScenes()), (Ids{"golden", "first-snow", "meadow-dusk", "snow-dusk"}));
    EXPECT_EQ(ids(Theme::all()),
              (Ids{"golden", "meadow-dusk", "first-snow", "snow-dusk", "noel", "day", "night", "xmas"}));
    // Each listed theme must equal the one found by its id, so the list and the lookup cannot
    // drift apart.
    for (const Theme& theme : Theme::all()) EXPECT_EQ(theme, Theme::named(theme.id));
}

TEST(Theme, NamedFallsBackToTheStandardTheme) {
    EXPECT_EQ(Theme::named("xmas").kind, Theme::Kind::christmas);
    EXPECT_EQ(Theme::named("night").kind, Theme::Kind::fireflies);
    // Ids are matched whole: case, a trailing space and an underscore in place of a hyphen all
    // count. The word christmas names the accessor, not the id.
    for (std::string_view id : {"christmas", "Golden", "", "golden ", "first_snow"}) {
        EXPECT_EQ(Theme::named(id).id, "golden") << "'" << id << "'";
    }
}

TEST(Theme, PastureWeatherPicksTheFourPastures) {
    // The first argument chooses snow and the second dusk, so swapping them would exchange
    // meadow-dusk and first-snow.
    EXPECT_EQ(Theme::pasture(false, false).id, "golden");
    EXPECT_EQ(Theme::pasture(false, true).id, "meadow-dusk");
    EXPECT_EQ(Theme::pasture(true, false).id, "first-snow");
    EXPECT_EQ(Theme::pasture(true, true).id, "snow-dusk");
}

// One id with the answers expected from the predicates, the light mode and the collection name.
struct PredicateRow {
    std::string id;
    bool noel;
    bool dusk;
    bool firstSnow;
    bool originLens;
    float lightMode;
    std::string collection;
};

TEST(Theme, PredicatesLookOnlyAtTheId) {
    // Light mode is 1 for the two dusks, 2 for noel and 0 otherwise. isFirstSnow() covers three
    // ids, not only first-snow: snow-dusk and noel count too, and these are the rows in the Snow
    // collection. The lens flag is true for the five offered themes. For example, xmas is in
    // Origin with each flag false, as is an unknown id.
    const std::vector<PredicateRow> rows = {
        {"golden", false, false, false, true, 0, "Origin"},
        {"meadow-dusk", false, true, false, true, 1, "Origin"},
        {"first-snow", false, false, true, true, 0, "Snow"},
        {"snow-dusk", false, true, true, true, 1, "Snow"},
        {"noel", true, false, true, true, 2, "Snow"},
        {"day", false, false, false, false, 0, "Origin"},
        {"night", false, false, false, false, 0, "Origin"},
        {"xmas", false, false, false, false, 0, "Origin"},
        {"unknown", false, false, false, false, 0, "Origin"},
    };
    for (const PredicateRow& row : rows) {
        // A copy of another preset under this id: only the id decides.
        Theme theme = Theme::day();
        // Changes the copy only; the day preset itself keeps its id.
        theme.id = row.id;
        EXPECT_EQ(theme.isNoel(), row.noel) << row.id;
        EXPECT_EQ(theme.isDusk(), row.dusk) << row.id;
        EXPECT_EQ(theme.isFirstSnow(), row.firstSnow) << row.id;
        EXPECT_EQ(theme.usesOriginLens(), row.originLens) << row.id;
        EXPECT_EQ(theme.lightMode(), row.lightMode) << row.id;
        EXPECT_EQ(theme.collection(), row.collection) << row.id;
        // The title is a fixed prefix plus the collection, so noel gives Fernlow Snow, and not its
        // own name.
        EXPECT_EQ(theme.landscapeTitle(), "Fernlow " + row.collection) << row.id;
    }
    EXPECT_EQ(Theme::noel().snow, 0.0f); // snow on the ground without the snow scene's field
}

TEST(Theme, EqualityComparesEveryField) {
    Theme recoloured = Theme::golden();
    // Changes a single channel, so equality must look inside the vectors and not stop at the id.
    recoloured.grassTip.y += 0.01f;
    EXPECT_FALSE(recoloured == Theme::golden());
    // The lens and the collection follow the id, which the copy still has, so a recoloured theme
    // keeps its behaviour.
    EXPECT_TRUE(recoloured.usesOriginLens());
    EXPECT_EQ(recoloured.collection(), "Origin");

    Theme withMoon = Theme::golden();
    // Tests an empty optional against a filled one.
    withMoon.moonDir = float3{0, 1, 0};
    EXPECT_FALSE(withMoon == Theme::golden());
    Theme otherMoon = Theme::night();
    // Two filled optionals with equal vectors must count as equal before the next step changes
    // one.
    EXPECT_TRUE(otherMoon == Theme::night());
    // Both optionals are now filled and differ in one component, so comparing only their presence
    // would not be enough. The arrow needs a held value, which night has.
    otherMoon.moonDir->z = -1;
    EXPECT_FALSE(otherMoon == Theme::night());

    Theme renamed = Theme::golden();
    // The name is part of equality even though scene titles do not use it.
    renamed.name = "Fernlow";
    EXPECT_FALSE(renamed == Theme::golden());
}

// One preset id with its full scene title in both languages.
struct TitleRow {
    std::string id;
    std::string english;
    std::string chinese;
};

TEST(Theme, SceneTitlesFollowTheKindAndTheTimeOfDay) {
    // For the pasture kind the title joins the landscape title and the time of day, and only the
    // time is translated. For example, noel is Fernlow Snow plus Christmas Eve. Night and xmas
    // have whole titles of their own, translated in both halves.
    const std::vector<TitleRow> rows = {
        {"golden", "Fernlow Origin · Day", "Fernlow Origin · 白天"},
        {"meadow-dusk", "Fernlow Origin · Dusk", "Fernlow Origin · 黄昏"},
        {"first-snow", "Fernlow Snow · Day", "Fernlow Snow · 白天"},
        {"snow-dusk", "Fernlow Snow · Dusk", "Fernlow Snow · 黄昏"},
        {"noel", "Fernlow Snow · Christmas Eve", "Fernlow Snow · 平安夜"},
        {"day", "Fernlow Origin · Day", "Fernlow Origin · 白天"},
        {"night", "Fireflies · Summer Night", "萤 · 夏夜"},
        {"xmas", "Christmas Eve · Snow", "平安夜 · 雪"},
    };
    for (const TitleRow& row : rows) {
        {
            // The inner blocks keep the two overrides from overlapping; each title is read while
            // only its own language is set.
            AppLanguage::Override english("en");
            EXPECT_EQ(Theme::named(row.id).sceneTitle(), row.english);
        }
        {
            AppLanguage::Override chinese("zh-Hans");
            EXPECT_EQ(Theme::named(row.id).sceneTitle(), row.chinese);
        }
    }
    // This override lasts to the end of the test, so the remaining titles are read in English.
    AppLanguage::Override english("en");
    Theme renamed = Theme::night();
    // The title stays the same after the name changes, which shows that it comes from the kind.
    renamed.name = "Something else";
    EXPECT_EQ(renamed.sceneTitle(), "Fireflies · Summer Night");
    EXPECT_EQ(Theme::named("noel").timeTitle(), "Christmas Eve");
    Theme unknown = Theme::golden();
    // An id that is neither a dusk nor noel gets the Day title, so a new preset would be shown as
    // Day until its id is handled.
    unknown.id = "unknown";
    EXPECT_EQ(unknown.timeTitle(), "Day");
}

} // namespace
} // namespace fernlow::scene
