/*
 * Holds the wool palette and the rules by which an outfit is coloured, edited, shuffled and turned
 * into JSON and back. A custom colour sits beside the palette wool and overrides it wherever a
 * colour is asked for, so the editing methods keep the two in step. toJson writes base keys with
 * fallback values plus variant keys for the exact choice, and fromJson reads the variants first.
 * Numbers from JSON pass wholeNumber and a range check before they become a wool, a flower or a
 * colour.
 */
#include "SceneBase/SheepLook.h"

#include "Platform/EnumList.h"
#include "SceneBase/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <random>

namespace fernlow::scene {

// A new wool fails to build here until allWools lists it and woolFacts has its row.
static_assert(platform::listsEvery(SheepLook::allWools, [](SheepLook::Wool wool) {
    switch (wool) {
    case SheepLook::Wool::ivory:
    case SheepLook::Wool::apricot:
    case SheepLook::Wool::peach:
    case SheepLook::Wool::lilac:
    case SheepLook::Wool::sky:
    case SheepLook::Wool::sage:
    case SheepLook::Wool::caramel:
    case SheepLook::Wool::mist: return true;
    }
    return false;
}));

namespace {

struct WoolFacts {
    std::uint32_t swatch;
    float3 linear;
    const char* chinese;
    const char* english;
};

// Rows stand in the order of the raw values, which factsOf uses as an unchecked index: caramel is
// 6 and reads the seventh row.
constexpr std::array<WoolFacts, 8> woolFacts{{
    {0xFFF9E9, {1, 1, 1}, "云朵白", "Cloud"},
    {0xFFD897, {1, 0.77f, 0.45f}, "奶杏黄", "Apricot"},
    {0xF8B3BF, {1, 0.54f, 0.65f}, "桃花粉", "Peach"},
    {0xCABDEF, {0.7f, 0.59f, 1}, "丁香紫", "Lilac"},
    {0xA8D3EF, {0.52f, 0.78f, 1}, "晴空蓝", "Sky"},
    {0xA3CEAC, {0.48f, 0.79f, 0.56f}, "鼠尾草绿", "Sage"},
    {0xC58C62, {0.62f, 0.34f, 0.18f}, "焦糖棕", "Caramel"},
    {0x9DA6B9, {0.41f, 0.46f, 0.56f}, "雾灰", "Mist grey"},
}};
static_assert(woolFacts.size() == SheepLook::allWools.size());

const WoolFacts& factsOf(SheepLook::Wool wool) { return woolFacts[static_cast<std::size_t>(rawValue(wool))]; }

constexpr std::uint32_t goldScarf = rawValue(SheepLook::Scarf::gold);

// Takes one channel from 0 to 255, applies the sRGB decoding curve and squeezes the result into
// 0.012 to 1: black gives 0.012, and white gives 0.988 + 0.012 = 1.
float linearChannel(std::uint32_t c) {
    const float s = static_cast<float>(c) / 255.0f;
    const float lin = s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
    return 0.988f * lin + 0.012f;
}

// An sRGB colour in linear light, lifted a little off black so that a dyed fleece keeps some shading.
float3 dye(std::uint32_t rgb) {
    return {linearChannel((rgb >> 16) & 0xFF), linearChannel((rgb >> 8) & 0xFF), linearChannel(rgb & 0xFF)};
}

// Base keys carry only what the first readers of the format knew: five wools and six flowers.
int fallbackWool(SheepLook::Wool wool) {
    switch (wool) {
    case SheepLook::Wool::sage: return rawValue(SheepLook::Wool::sky);
    case SheepLook::Wool::caramel: return rawValue(SheepLook::Wool::apricot);
    case SheepLook::Wool::mist: return rawValue(SheepLook::Wool::ivory);
    case SheepLook::Wool::ivory:
    case SheepLook::Wool::apricot:
    case SheepLook::Wool::peach:
    case SheepLook::Wool::lilac:
    case SheepLook::Wool::sky: return rawValue(wool);
    }
    return rawValue(wool);
}

int fallbackFlower(FlowerKind kind) {
    switch (kind) {
    case FlowerKind::chamomile: return rawValue(FlowerKind::orangeDaisy);
    case FlowerKind::clover: return rawValue(FlowerKind::mintLeaves);
    case FlowerKind::blueStar:
    case FlowerKind::pinkFive:
    case FlowerKind::purpleBells:
    case FlowerKind::orangeDaisy:
    case FlowerKind::mintLeaves:
    case FlowerKind::redTulip: return rawValue(kind);
    }
    return rawValue(kind);
}

// A JSON number that holds a whole value (an integer, or a float without a fraction, as some writers send them).
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    // Unsigned comes first because the library's is_number_integer also holds for unsigned values,
    // and one above INT64_MAX would not survive the conversion to a signed number.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // 3.0 passes as 3, while 3.5 gives none. The bounds lie just inside the 64-bit range,
        // about 9.22e18, because converting a double beyond it is undefined behaviour.
        if (!std::isfinite(v) || std::trunc(v) != v || v < -9.2e18 || v > 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

// An absent key, a value that is not a whole number and one outside 0 to 0xFFFFFF all read as no
// custom colour, so a caller cannot tell them apart.
std::optional<std::uint32_t> colourValue(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    const auto v = wholeNumber(*found);
    if (!v || *v < 0 || *v > 0xFFFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

platform::Error fail(const char* why) { return platform::Error(why); }

} // namespace

SheepLook::SheepLook(Wool wool, std::optional<FlowerKind> flower, bool scarf, std::optional<std::uint32_t> woolRGB,
                     std::optional<std::uint32_t> scarfRGB)
    : wool(wool), flower(flower), scarf(scarf), woolRGB(woolRGB), scarfRGB(scarfRGB) {}

std::uint32_t SheepLook::woolColor() const { return woolRGB ? *woolRGB : swatch(wool); }
std::uint32_t SheepLook::scarfColor() const { return scarfRGB ? *scarfRGB : goldScarf; }
// A palette wool takes its tint from the table, not from dyeing its swatch, and the two differ:
// ivory has the swatch 0xFFF9E9 but the tint 1, 1, 1.
float3 SheepLook::woolTint() const { return woolRGB ? dye(*woolRGB) : linear(wool); }

float4 SheepLook::scarfDye() const {
    if (!scarf || !scarfRGB) return {0, 0, 0, 0};
    return makeFloat4(dye(*scarfRGB), 1);
}

int SheepLook::flowerIndex() const { return flower ? rawValue(*flower) + 1 : 0; }
// A scarf colour counts only while the scarf is on; it can stay stored while the scarf is off and
// then does not affect the picture.
bool SheepLook::needsPortrait() const { return woolRGB.has_value() || (scarf && scarfRGB.has_value()); }

std::string SheepLook::portrait() const {
    // Each part is a single digit, so the name needs no separators: lilac with a clover and no
    // scarf is 3, 7 + 1 and 0, "a380". Custom colours are not part of the name, so needsPortrait
    // has to be asked as well.
    return "a" + std::to_string(rawValue(wool)) + std::to_string(flowerIndex()) + (scarf ? "1" : "0");
}

void SheepLook::selectWool(Wool newWool) {
    wool = newWool;
    // A leftover custom colour would keep overriding the wool just selected in woolColor and
    // woolTint.
    woolRGB.reset();
}

// An exact swatch is looked for first, so picking a palette colour leaves no custom colour behind.
// Otherwise the wool is still set, because portrait and the JSON base key carry it even when a
// custom colour is present.
void SheepLook::dyeWool(std::uint32_t rgb) {
    for (Wool candidate : allWools) {
        if (swatch(candidate) == rgb) {
            selectWool(candidate);
            return;
        }
    }
    woolRGB = rgb;
    const float3 tint = dye(rgb);
    Wool best = Wool::ivory;
    float bestDistance = 0;
    bool first = true;
    for (Wool candidate : allWools) {
        const float3 d = linear(candidate) - tint;
        // Squared distance between linear tints; a tie keeps the earlier wool. Black dyes to 0.012
        // per channel, about 0.51 from caramel and 0.66 from mist, so it settles on caramel.
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (first || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
            first = false;
        }
    }
    wool = best;
}

void SheepLook::dyeScarf(std::uint32_t rgb) {
    scarf = true;
    if (rgb == goldScarf) {
        // Gold is stored as no custom colour, which scarfColor reads back as gold; stored as a
        // number it would make the look unequal to a plain one and call for a rendered portrait.
        scarfRGB.reset();
    } else {
        scarfRGB = rgb;
    }
}

void SheepLook::shuffle() {
    // Each thread seeds its own generator once, so concurrent shuffles share no state and need no
    // lock.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    shuffle([](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(generator); });
}

// Draws in a fixed order: wool from 7, scarf colour from 8, flower from 8, scarf on or off from 2.
// A caller passing a scripted `below` depends on this order and on these counts.
void SheepLook::shuffle(const std::function<std::size_t(std::size_t)>& below) {
    std::vector<Wool> wools;
    for (Wool candidate : allWools) {
        if (candidate != wool) wools.push_back(candidate);
    }
    wool = wools[below(wools.size())];
    woolRGB.reset();

    const Scarf colour = allScarves[below(allScarves.size())];
    scarfRGB = colour == Scarf::gold ? std::nullopt : std::optional<std::uint32_t>(rawValue(colour));

    std::vector<std::optional<FlowerKind>> flowers;
    for (FlowerKind kind : allFlowerKinds) {
        if (flower != kind) flowers.emplace_back(kind);
    }
    // Going bare is a choice only for a sheep that wears a flower, so the flower always changes.
    // Either way there are 8 choices: seven other flowers and none, or all eight flowers.
    if (flower.has_value()) flowers.emplace_back(std::nullopt);
    flower = flowers[below(flowers.size())];

    scarf = below(2) == 0;
}

// Caramel wool with a clover writes wool 1 and woolVariant 6, flower 4 and flowerVariant 7. A
// variant key appears only where the fallback differs from the real value, and a look without a
// flower has no flower key.
nlohmann::json SheepLook::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    const int woolBase = fallbackWool(wool);
    out["wool"] = woolBase;
    if (flower) out["flower"] = fallbackFlower(*flower);
    out["scarf"] = scarf;
    if (woolRGB) out["woolRGB"] = *woolRGB;
    if (scarfRGB) out["scarfRGB"] = *scarfRGB;
    if (woolBase != rawValue(wool)) out["woolVariant"] = rawValue(wool);
    if (flower && fallbackFlower(*flower) != rawValue(*flower)) out["flowerVariant"] = rawValue(*flower);
    return out;
}

platform::Result<SheepLook> SheepLook::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) {
        return fail("a sheep look is not a JSON object");
    }
    SheepLook look;

    std::optional<Wool> wool;
    // A usable variant decides the wool and the base key is not looked at. An unknown one is
    // passed over without an error: woolVariant 9 with wool 2 reads as peach.
    if (auto found = json.find("woolVariant"); found != json.end()) {
        if (auto raw = wholeNumber(*found)) wool = woolFromRawValue(*raw);
    }
    if (!wool) {
        const auto found = json.find("wool");
        if (found == json.end()) {
            return fail("a sheep look has no \"wool\"");
        }
        const auto raw = wholeNumber(*found);
        if (raw) wool = woolFromRawValue(*raw);
        if (!wool) {
            return fail("a sheep look's \"wool\" is not a wool");
        }
    }
    look.wool = *wool;

    // A default look wears an orange daisy, so without this reset an outfit sent without a flower
    // would gain one.
    look.flower.reset();
    std::optional<FlowerKind> variant;
    if (auto found = json.find("flowerVariant"); found != json.end()) {
        if (auto raw = wholeNumber(*found)) variant = flowerKindFromRawValue(*raw);
    }
    if (variant) {
        look.flower = variant;
    } else if (auto found = json.find("flower"); found != json.end() && !found->is_null()) {
        // null reads as no flower, as in a member record, so both readers take the same outfits.
        const auto raw = wholeNumber(*found);
        if (raw) look.flower = flowerKindFromRawValue(*raw);
        if (!look.flower) {
            return fail("a sheep look's \"flower\" is not a flower");
        }
    }

    const auto scarf = json.find("scarf");
    if (scarf == json.end() || !scarf->is_boolean()) {
        return fail("a sheep look has no Boolean \"scarf\"");
    }
    look.scarf = scarf->get<bool>();

    look.woolRGB = colourValue(json, "woolRGB");
    look.scarfRGB = colourValue(json, "scarfRGB");
    return look;
}

std::optional<SheepLook::Wool> woolFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw >= static_cast<std::int64_t>(SheepLook::allWools.size())) return std::nullopt;
    return static_cast<SheepLook::Wool>(raw);
}

// Searches the list because a scarf's raw value is its colour, not a position that a range check
// could cover.
std::optional<SheepLook::Scarf> scarfFromRawValue(std::uint32_t raw) {
    for (SheepLook::Scarf scarf : SheepLook::allScarves) {
        if (rawValue(scarf) == raw) return scarf;
    }
    return std::nullopt;
}

std::uint32_t swatch(SheepLook::Wool wool) { return factsOf(wool).swatch; }
float3 linear(SheepLook::Wool wool) { return factsOf(wool).linear; }
std::string title(SheepLook::Wool wool) { return L(factsOf(wool).chinese, factsOf(wool).english); }

std::string title(SheepLook::Scarf scarf) {
    switch (scarf) {
    case SheepLook::Scarf::gold: return L("金黄", "Gold");
    case SheepLook::Scarf::red: return L("红色", "Red");
    case SheepLook::Scarf::pink: return L("粉色", "Pink");
    case SheepLook::Scarf::violet: return L("紫色", "Purple");
    case SheepLook::Scarf::blue: return L("蓝色", "Blue");
    case SheepLook::Scarf::teal: return L("青绿", "Teal");
    case SheepLook::Scarf::green: return L("绿色", "Green");
    case SheepLook::Scarf::brown: return L("棕色", "Brown");
    }
    return L("金黄", "Gold");
}

} // namespace fernlow::scene
