/*
 * Builds the look presets and answers questions about them. Golden is written out in full,
 * first-snow is a changed copy of it, one function turns either into its dusk, and noel is made
 * from the snow dusk; day, night and xmas are written out on their own. Each accessor keeps its
 * preset in a static, and the lists, which the lookup by id searches, hold copies of these. The
 * predicates and titles work from the id, and sceneTitle also from the kind, so an id set in a
 * maker must match the strings compared further down.
 */
#include "SceneBase/Theme.h"

#include "SceneBase/Text.h"

#include <array>

namespace fernlow::scene {

namespace {

// A unit direction, divided by its length in single precision.
float3 n(float x, float y, float z) { return normalize(float3{x, y, z}); }

// A light colour times its intensity.
float3 lit(float k, float3 colour) { return colour * k; }

constexpr float3 fireflyGlow{0.74f, 1.0f, 0.32f};
constexpr float3 fireflyOnGrass{0.3f, 0.55f, 0.16f};
constexpr float3 starLight{0.86f, 0.92f, 1.0f};
constexpr float3 lampLight{1.0f, 0.62f, 0.26f};

// The firefly, star and lamp colours are one set for every preset: a preset that leaves one unset gets the shared
// colour, so that the presets below spell out only what makes them differ. Fields not named stay at their zero.
Theme withSharedLights(Theme t) {
    // Unset means exactly {0, 0, 0}, so a preset cannot ask for black here. Xmas names a lampColor
    // of {1, 0.6, 0.24}, which stays, while its other three colours are filled.
    const auto fill = [](float3& colour, float3 shared) {
        if (colour == float3{}) colour = shared;
    };
    // The colours are filled whatever the densities and strengths are: day has a starDensity of 0
    // and still carries starLight, so a colour that is set does not mean the light is on.
    fill(t.fireflyColor, fireflyGlow);
    fill(t.fireflyGrassLight, fireflyOnGrass);
    fill(t.starColor, starLight);
    fill(t.lampColor, lampLight);
    return t;
}

// The root of the pasture family: a value that the later makers do not replace travels down the
// whole chain. The exposure of 0.9, for example, also reaches first-snow, both dusks and noel.
Theme makeGolden() {
    // Designated initialisers must follow the order in which Theme declares its fields, so moving
    // a field in the struct means moving it in each full preset too.
    return withSharedLights(Theme{
        .id = "golden",
        .name = "Fernlow Origin",
        .sunDir = n(0.74f, 0.3f, -0.6f),
        .sunColor = lit(2.95f, {1.0f, 0.77f, 0.55f}),
        .skyZenith = {0.135f, 0.246f, 0.425f},
        .skyHorizon = {0.46f, 0.56f, 0.76f},
        .ambient = 2.65f,
        .groundBounce = {0.15f, 0.16f, 0.095f},
        .fogColor = {0.21f, 0.225f, 0.34f},
        .fogDensity = 0.00036f,
        .fogWarm = {0.86f, 0.7f, 0.58f},
        .fogWarmth = 0.42f,
        .grassRoot = {0.032f, 0.054f, 0.017f},
        .grassTip = {0.103f, 0.196f, 0.026f},
        .grassDry = {0.29f, 0.285f, 0.115f},
        .hillGrass = {0.04f, 0.071f, 0.025f},
        .hillDry = {0.11f, 0.1f, 0.05f},
        .flowerDensity = 0.165f,
        .exposure = 0.9f,
        .saturation = 0.96f,
        .contrast = 0.952f,
        .vignette = 0.18f,
        .spriteWarm = {0.99f, 0.89f, 0.78f},
        .spriteCool = {0.22f, 0.202f, 0.26f},
        .spriteBounce = {0.19f, 0.15f, 0.092f},
        .cloudShadowTint = {0.53f, 0.54f, 0.74f},
        .cloudShadowStrength = 0.48f,
        .windStrength = 1,
    });
}

// First snow keeps golden's sun direction, grading and every field from the kind on, apart from the wind.
Theme makeFirstSnow(const Theme& golden) {
    // The copy brings the four light colours along already filled, so withSharedLights is not
    // needed again. A field added to Theme keeps golden's value here until it is set below.
    Theme t = golden;
    t.id = "first-snow";
    t.name = "Fernlow Snow";
    t.sunColor = lit(2.3f, {1.0f, 0.661f, 0.45f});
    t.skyZenith = {0.126f, 0.16f, 0.268f};
    t.skyHorizon = {0.44f, 0.43f, 0.58f};
    t.ambient = 2.25f;
    t.groundBounce = {0.3f, 0.29f, 0.35f};
    t.fogColor = {0.235f, 0.25f, 0.38f};
    t.fogDensity = 0.00056f;
    t.fogWarm = {1.04f, 0.62f, 0.45f};
    t.fogWarmth = 0.57f;
    t.grassRoot = {0.045f, 0.053f, 0.036f};
    t.grassTip = {0.202f, 0.225f, 0.117f};
    t.grassDry = {0.362f, 0.286f, 0.152f};
    t.hillGrass = {0.061f, 0.073f, 0.089f};
    t.hillDry = {0.12f, 0.116f, 0.12f};
    t.flowerDensity = 0.006f;
    t.spriteWarm = {1.0f, 0.801f, 0.651f};
    t.spriteCool = {0.235f, 0.208f, 0.275f};
    t.spriteBounce = {0.3f, 0.24f, 0.241f};
    t.cloudShadowTint = {0.54f, 0.61f, 0.84f};
    t.cloudShadowStrength = 0.28f;
    t.windStrength = 0.74f;
    return t;
}

// The dusk of a base theme: a low orange sun and a violet sky; the grass, the grading's exposure and everything from
// the kind on stay the base's.
Theme sunset(const Theme& base) {
    // Taken from the base's id, so a base other than first-snow gets the meadow values and the id
    // meadow-dusk.
    const bool snow = base.id == "first-snow";
    Theme t = base;
    // The new id is what makes isDusk true. The name stays the base's, so meadow-dusk is still
    // called "Fernlow Origin" and the name cannot tell a dusk from its day.
    t.id = snow ? "snow-dusk" : "meadow-dusk";
    // Lowering y from golden's 0.3 to 0.18 brings the sun from about 17 degrees above the horizon
    // to about 10.
    t.sunDir = n(0.78f, 0.18f, -0.6f);
    // Gives about {2, 1.02, 0.42} over snow and {3.85, 1.96, 0.81} over the meadow: the same hue,
    // nearly twice as strong.
    t.sunColor = lit(snow ? 2.0f : 3.85f, {1.0f, 0.51f, 0.21f});
    t.skyZenith = {0.112f, 0.166f, 0.345f};
    t.skyHorizon = {0.29f, 0.2f, 0.32f};
    t.ambient = snow ? 1.55f : 1.85f;
    t.groundBounce = snow ? float3{0.22f, 0.17f, 0.27f} : float3{0.11f, 0.115f, 0.068f};
    t.fogColor = {0.114f, 0.125f, 0.268f};
    t.fogDensity = 0.00075f;
    t.fogWarm = {0.31f, 0.148f, 0.22f};
    t.fogWarmth = 0.5f;
    t.hillGrass = {0.023f, 0.031f, 0.062f};
    t.hillDry = {0.046f, 0.04f, 0.069f};
    t.saturation = 0.985f;
    t.contrast = 0.975f;
    t.vignette = 0.085f;
    t.spriteWarm = {1.0f, 0.588f, 0.335f};
    t.spriteCool = {0.219f, 0.166f, 0.238f};
    t.spriteBounce = snow ? float3{0.284f, 0.188f, 0.236f} : float3{0.14f, 0.107f, 0.083f};
    t.cloudShadowTint = {0.44f, 0.54f, 0.8f};
    t.cloudShadowStrength = snow ? 0.25f : 0.49f;
    return t;
}

// Christmas Eve is a snow dusk gone to night: it keeps the dusk's warm fog share, flowers, exposure and every field
// from the kind on, apart from the wind.
Theme makeNoel(const Theme& snowDusk) {
    Theme t = snowDusk;
    // Replacing the id turns isDusk off, while isFirstSnow lists noel as well and stays true.
    t.id = "noel";
    t.name = "平安夜";
    t.sunDir = n(0.78f, 0.238f, -0.68f);
    // About {0.23, 0.36, 0.56}, so blue is now the strongest channel, where red was in the dusk.
    t.sunColor = lit(0.56f, {0.41f, 0.65f, 1.0f});
    t.skyZenith = {0.046f, 0.076f, 0.134f};
    t.skyHorizon = {0.04f, 0.1f, 0.178f};
    t.ambient = 1.18f;
    t.groundBounce = {0.051f, 0.081f, 0.134f};
    t.fogColor = {0.004f, 0.026f, 0.051f};
    t.fogDensity = 0.00049f;
    // Since fogWarmth stays at the dusk's 0.5, the change from violet to dark blue has to come
    // from this colour.
    t.fogWarm = {0.004f, 0.036f, 0.075f};
    t.grassRoot = {0.013f, 0.059f, 0.036f};
    t.grassTip = {0.049f, 0.289f, 0.155f};
    t.grassDry = {0.14f, 0.23f, 0.185f};
    t.hillGrass = {0.004f, 0.009f, 0.018f};
    t.hillDry = {0.005f, 0.014f, 0.024f};
    t.saturation = 1.02f;
    t.contrast = 1.0f;
    t.vignette = 0.15f;
    t.spriteWarm = {0.65f, 0.665f, 0.754f};
    t.spriteCool = {0.074f, 0.091f, 0.135f};
    t.spriteBounce = {0.051f, 0.07f, 0.104f};
    t.cloudShadowTint = {0.42f, 0.56f, 0.81f};
    t.cloudShadowStrength = 0.2f;
    t.windStrength = 0.57f;
    return t;
}

// The kind is left at its default, pasture, so sceneTitle composes this theme's title from
// landscape and time instead of using a fixed one.
Theme makeDay() {
    return withSharedLights(Theme{
        .id = "day",
        .name = "晴日",
        .sunDir = n(-0.7f, 0.44f, -0.46f),
        .sunColor = lit(2.7f, {1.0f, 0.93f, 0.8f}),
        .skyZenith = {0.1f, 0.27f, 0.7f},
        .skyHorizon = {0.46f, 0.66f, 0.92f},
        .ambient = 1,
        .groundBounce = {0.09f, 0.15f, 0.05f},
        .fogColor = {0.56f, 0.71f, 0.9f},
        .fogDensity = 0.0005f,
        .fogWarm = {0.8f, 0.84f, 0.9f},
        .fogWarmth = 0.5f,
        .grassRoot = {0.006f, 0.03f, 0.008f},
        .grassTip = {0.075f, 0.235f, 0.036f},
        .grassDry = {0.36f, 0.38f, 0.09f},
        .hillGrass = {0.05f, 0.14f, 0.03f},
        .hillDry = {0.15f, 0.16f, 0.06f},
        .flowerDensity = 0.3f,
        .exposure = 0.86f,
        .saturation = 1.04f,
        .contrast = 1.06f,
        .vignette = 0.18f,
        .spriteWarm = {1.0f, 0.975f, 0.92f},
        .spriteCool = {0.5f, 0.57f, 0.72f},
        .spriteBounce = {0.36f, 0.5f, 0.26f},
        .cloudShadowTint = {0.56f, 0.64f, 0.74f},
        .cloudShadowStrength = 0.55f,
        .windStrength = 1,
    });
}

// The one preset that sets moonDir and milkyWay; elsewhere moonDir holds no value, so it must be
// tested before it is read. It is independent of sunDir: the moon stands about 10 degrees high,
// the sun direction about 21.
Theme makeNight() {
    return withSharedLights(Theme{
        .id = "night",
        .name = "夏夜",
        .sunDir = n(-0.55f, 0.36f, -0.75f),
        .sunColor = lit(1.05f, {0.58f, 0.7f, 1.0f}),
        .skyZenith = {0.005f, 0.011f, 0.04f},
        .skyHorizon = {0.02f, 0.036f, 0.086f},
        .ambient = 5,
        .groundBounce = {0.003f, 0.006f, 0.01f},
        .fogColor = {0.02f, 0.034f, 0.075f},
        .fogDensity = 0.00046f,
        .fogWarm = {0.06f, 0.078f, 0.13f},
        .fogWarmth = 0.7f,
        .grassRoot = {0.004f, 0.018f, 0.02f},
        .grassTip = {0.04f, 0.12f, 0.1f},
        .grassDry = {0.15f, 0.18f, 0.15f},
        .hillGrass = {0.03f, 0.085f, 0.075f},
        .hillDry = {0.08f, 0.095f, 0.09f},
        .flowerDensity = 0.07f,
        .exposure = 1,
        .saturation = 1,
        .contrast = 1,
        .vignette = 0.26f,
        .spriteWarm = {0.7f, 0.78f, 0.92f},
        .spriteCool = {0.16f, 0.2f, 0.3f},
        .spriteBounce = {0.08f, 0.14f, 0.12f},
        .cloudShadowTint = {0.7f, 0.74f, 0.86f},
        .cloudShadowStrength = 0,
        .kind = Theme::Kind::fireflies,
        .starDensity = 1,
        .milkyWay = 1,
        .moonDir = n(-0.2383f, 0.1736f, -0.9556f),
        .windStrength = 0.55f,
    });
}

// Shares its name with noel but not its id, so isNoel and isFirstSnow are both false here; the
// snow is expressed by the snow field and the kind instead.
Theme makeChristmas() {
    return withSharedLights(Theme{
        .id = "xmas",
        .name = "平安夜",
        .sunDir = n(-0.3f, 0.02f, -0.95f),
        .sunColor = lit(1.4f, {1.0f, 0.56f, 0.5f}),
        .skyZenith = {0.01f, 0.03f, 0.125f},
        .skyHorizon = {0.12f, 0.2f, 0.56f},
        .ambient = 1,
        .groundBounce = {0.1f, 0.11f, 0.2f},
        .fogColor = {0.26f, 0.31f, 0.66f},
        .fogDensity = 0.00045f,
        .fogWarm = {1.25f, 0.6f, 0.38f},
        .fogWarmth = 0.18f,
        .grassRoot = {0.1f, 0.085f, 0.07f},
        .grassTip = {0.42f, 0.36f, 0.26f},
        .grassDry = {0.5f, 0.42f, 0.3f},
        .hillGrass = {0.86f, 0.89f, 0.97f},
        .hillDry = {0.08f, 0.075f, 0.085f},
        .flowerDensity = 0,
        .exposure = 1,
        .saturation = 0.98f,
        .contrast = 1.08f,
        .vignette = 0.26f,
        .spriteWarm = {1.0f, 0.64f, 0.5f},
        .spriteCool = {0.36f, 0.37f, 0.58f},
        .spriteBounce = {0.4f, 0.4f, 0.62f},
        .cloudShadowTint = {0.7f, 0.74f, 0.86f},
        .cloudShadowStrength = 0,
        .kind = Theme::Kind::christmas,
        .starDensity = 0.16f,
        .windStrength = 0.35f,
        .snow = 1,
        .glitter = 1,
        .snowLight = 1.05f,
        .lampColor = {1.0f, 0.6f, 0.24f},
        .lampStrength = 1,
    });
}

} // namespace

// Function-local statics are built once, thread-safely, and in dependency order because each builder asks for the
// presets it derives from.
const Theme& Theme::golden() {
    // The reference stays valid until the program's statics are destroyed. The preset is const, so
    // a variation starts from a copy, as the makers do.
    static const Theme theme = makeGolden();
    return theme;
}

const Theme& Theme::firstSnow() {
    static const Theme theme = makeFirstSnow(golden());
    return theme;
}

const Theme& Theme::meadowDusk() {
    static const Theme theme = sunset(golden());
    return theme;
}

const Theme& Theme::snowDusk() {
    static const Theme theme = sunset(firstSnow());
    return theme;
}

const Theme& Theme::noel() {
    // The longest chain: a first call here builds golden, first-snow and snow-dusk on the way. A
    // maker must not lead back to its own accessor, because re-entering a static's initialisation
    // is undefined behaviour.
    static const Theme theme = makeNoel(snowDusk());
    return theme;
}

const Theme& Theme::day() {
    static const Theme theme = makeDay();
    return theme;
}

const Theme& Theme::night() {
    static const Theme theme = makeNight();
    return theme;
}

const Theme& Theme::christmas() {
    static const Theme theme = makeChristmas();
    return theme;
}

const Theme& Theme::standard() { return golden(); }

std::span<const Theme> Theme::offered() {
    // The elements are copies, so their addresses differ from those the accessors return; compare
    // themes by id or value, not by pointer. A size larger than the number of initialisers would
    // pad the list with default themes whose id is empty.
    static const std::array<Theme, 5> list{golden(), meadowDusk(), firstSnow(), snowDusk(), noel()};
    return list;
}

std::span<const Theme> Theme::sharedScenes() {
    // First-snow comes before meadow-dusk here, unlike in offered(), so an index into one list
    // does not fit the other.
    static const std::array<Theme, 4> list{golden(), firstSnow(), meadowDusk(), snowDusk()};
    return list;
}

std::span<const Theme> Theme::all() {
    static const std::array<Theme, 8> list = [] {
        const auto first = offered();
        // The span's indices are not checked, so a change to the number of offered themes has to
        // be carried into these indices and both sizes.
        return std::array<Theme, 8>{first[0], first[1], first[2], first[3], first[4], day(), night(), christmas()};
    }();
    return list;
}

// A linear search with an exact, case-sensitive comparison. Ids must stay unique, since a second
// theme with the same id could not be reached.
const Theme& Theme::named(std::string_view id) {
    for (const Theme& theme : all()) {
        if (theme.id == id) return theme;
    }
    // The fallback is golden()'s own static, whereas a match, even for "golden", refers to the
    // copy inside all().
    return standard();
}

const Theme& Theme::pasture(bool snow, bool dusk) {
    if (snow) return dusk ? snowDusk() : firstSnow();
    return dusk ? meadowDusk() : golden();
}

bool Theme::isNoel() const { return id == "noel"; }

bool Theme::isDusk() const { return id == "meadow-dusk" || id == "snow-dusk"; }

bool Theme::isFirstSnow() const { return id == "first-snow" || id == "snow-dusk" || id == "noel"; }

// Names the same five ids as offered(), so a theme added there needs an entry here to get this
// lens.
bool Theme::usesOriginLens() const {
    return id == "golden" || id == "first-snow" || id == "snow-dusk" || id == "noel" || id == "meadow-dusk";
}

// The two tests exclude each other because each theme has one id, so noel gives 2 although it was
// made from a dusk.
float Theme::lightMode() const {
    if (isNoel()) return 2;
    if (isDusk()) return 1;
    return 0;
}

// Anything outside the three snow ids is "Origin", including day, night and xmas.
std::string Theme::collection() const { return isFirstSnow() ? "Snow" : "Origin"; }

std::string Theme::landscapeTitle() const { return "Fernlow " + collection(); }

std::string Theme::timeTitle() const {
    if (isNoel()) return L("平安夜", "Christmas Eve");
    if (isDusk()) return L("黄昏", "Dusk");
    return L("白天", "Day");
}

std::string Theme::sceneTitle() const {
    // Fireflies and christmas return their own titles here and never reach timeTitle, which would
    // call them "Day". There is no default case, so a new kind would fall through to the composed
    // title.
    switch (kind) {
    case Kind::fireflies: return L("萤 · 夏夜", "Fireflies · Summer Night");
    case Kind::christmas: return L("平安夜 · 雪", "Christmas Eve · Snow");
    case Kind::pasture: break;
    }
    // For noel in English this gives "Fernlow Snow · Christmas Eve"; only the part after the dot
    // is translated.
    return landscapeTitle() + " · " + timeTitle();
}

} // namespace fernlow::scene
