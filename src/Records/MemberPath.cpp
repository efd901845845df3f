/*
 * Places members' sheep on the ground from hashes of their ids, so equal inputs give equal spots.
 * Presence and time select a wandering index, the index selects a spot around the member's home
 * spot, and candidates are kept only if they pass the view test against every pasture camera. The
 * cameras are built once, on first use, and shared by the methods. The order of the generator's
 * draws is part of the result: adding, dropping or swapping one moves the sheep.
 */
#include "Records/MemberPath.h"

#include "Records/CircleSnapshot.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Terrain.h"
#include "SceneBase/Theme.h"

#include <array>
#include <cmath>

namespace fernlow::circle {

using scene::float2;
using scene::SplitMix64;

namespace {

constexpr std::uint64_t fnvPrime = 0x100000001b3ull;
constexpr std::uint64_t fnvBasis = 0xcbf29ce484222325ull;

// The two members of a pair stand side by side in front of the viewer.
bool isPairMember(std::string_view id) { return id == "daisy" || id == "iris"; }

} // namespace

std::uint64_t MemberPath::hash(std::string_view text, std::uint64_t salt) {
    std::uint64_t h = (salt * fnvPrime) ^ fnvBasis;
    // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which would
    // make the hash differ between platforms.
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * fnvPrime;
    return SplitMix64(h).next();
}

const std::vector<scene::Camera>& MemberPath::views() {
    static const std::vector<scene::Camera> cameras = [] {
        std::vector<scene::Camera> made;
        const float aspect = 4.0f / 3.0f;
        for (const scene::Theme& theme : scene::Theme::all()) {
            if (theme.kind == scene::Theme::Kind::pasture) made.push_back(scene::Camera::scene(aspect, theme));
        }
        return made;
    }();
    return cameras;
}

// Needs at least one pasture theme, as the search starts from the first view. The strict
// comparison keeps the earlier view on a tie, and the reference stays valid because the static
// vector is never changed.
const scene::Camera& MemberPath::camera() {
    static const scene::Camera& widest = [] () -> const scene::Camera& {
        const auto& all = views();
        std::size_t best = 0;
        for (std::size_t i = 1; i < all.size(); ++i) {
            if (all[i].tanHalfFovX > all[best].tanHalfFovX) best = i;
        }
        return all[best];
    }();
    return widest;
}

float2 MemberPath::homeSpot(std::string_view member, bool away) {
    if (!away && isPairMember(member)) {
        const float x = member == "daisy" ? -1.32f : 1.32f;
        // The pair tries its fixed places from near to far; if none is in view, the hashed search
        // below takes over.
        for (float z : {-14.8f, -16.0f, -17.6f, -19.0f}) {
            if (inView({x, z})) return {x, z};
        }
    }
    SplitMix64 generator(hash(member, away ? 2 : 1));
    const float t = camera().tanHalfFovX;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const float d = away ? generator.range(26, 38) : generator.range(13.5f, 19.5f);
        const float u = generator.range(0.24f, 0.76f);
        // u maps to -0.52 to 0.52 of the half width at distance d: at d = 15 and u = 0.76, x is
        // 7.8 times t. The second coordinate is z, negative in front of the viewer.
        const float2 point{d * ((2 * u - 1) * t), -d};
        if (inView(point)) return point;
    }
    return away ? float2{0, -30} : float2{0, -15};
}

float2 MemberPath::spot(std::string_view member, CircleMember::Presence presence, std::int64_t index) {
    const bool away = presence == CircleMember::Presence::away;
    const float2 home = homeSpot(member, away);
    if (index < 0) return home;
    SplitMix64 generator(hash(member, 2 * static_cast<std::uint64_t>(index) + (away ? 1 : 0)));
    const float radius = away ? 4.0f : isPairMember(member) ? 0.72f : 2.6f;
    // Every member's machine turns by twice pi rounded toward zero in single precision (0x40C90FDA); the nearest
    // float to 2 pi (0x40C90FDB) would move a spot by one ulp now and then and the members would disagree.
    constexpr float fullTurn = 6.283185f;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const float theta = generator.range(0, fullTurn);
        const float s = generator.range(0.35f, 1);
        // The 0.8 flattens the circle in depth, and s keeps the spot off home: with radius 2.6 it
        // lies 0.91 to 2.6 along x when theta is 0.
        const float2 point = home + float2{std::cos(theta), 0.8f * std::sin(theta)} * radius * s;
        if (inView(point)) return point;
    }
    return home;
}

std::int64_t MemberPath::index(std::string_view member, CircleMember::Presence presence, double time) {
    if (presence == CircleMember::Presence::asleep) return -1;
    SplitMix64 generator(hash(member, 7));
    const double u = generator.unit();
    const double period = presence == CircleMember::Presence::away ? 55 : 34;
    // The hashed phase keeps members from moving all at once. With period 34 and u = 0.5, time 20
    // gives floor(37 / 34) = 1, so the index steps at 17, 51 and so on.
    return static_cast<std::int64_t>(std::floor((time + period * u) / period));
}

bool MemberPath::inView(float2 point) {
    for (const scene::Camera& view : views()) {
        const scene::float3 ground = scene::Terrain::point(point.x, point.y);
        const auto projected = view.project(ground);
        if (!projected) return false;
        const float2 uv = projected->uv;
        // The negated comparisons make a NaN coordinate fail too.
        if (!(uv.x > 0.08f && uv.x < 0.92f && uv.y < 0.93f)) return false;
        const auto hit = view.groundPoint(uv);
        if (!hit) return false;
        if (!(projected->depth > 11.5f && projected->depth < 60)) return false;
        // The view ray must meet the ground near the point itself; a rise in front would be met
        // earlier, and farther than 1.5 away.
        if (!(scene::distance(*hit, ground) < 1.5f)) return false;
    }
    return true;
}

std::map<std::string, scene::float3, std::less<>> MemberPath::flowerColors(const CircleSnapshot& snapshot) {
    std::map<std::string, scene::float3, std::less<>> colours;
    for (const CircleMember& member : snapshot.members) {
        const auto c = scene::srgb(snapshot.flower(member.id));
        colours[member.id] = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
    }
    return colours;
}

} // namespace fernlow::circle
