/*
 * Works out where the bedroom stands on the screen and how the sheep lie and stir in its four
 * beds. Room derives its place and size from the camera, and its hit test, its sprite and the beds
 * all rely on the same centre and span, so these have to change together. A Bed takes its fixed
 * place from the slot table; step() moves its alertness on over time, while motion() is computed
 * afresh from the clock. settle() fills the beds at the start and berth() picks one for a
 * newcomer.
 */
#include "Scene/ChristmasEve.h"

#include "Platform/Fatal.h"
#include "Scene/Sheep.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fernlow::scene {

namespace {

struct SlotRow {
    float footX;
    float footY;
    float size;
    float angle;
    float scarf;
    float depth;
};

// Foot positions in room coordinates: x from the room's right edge (0) to its left (1), y from top to bottom.
constexpr std::array<SlotRow, 4> slots{{
    {0.26f, 0.779f, 0.211f, 0.59f, 2, 3},
    {0.455f, 0.724f, 0.205f, 2.18f, 0, 4},
    {0.613f, 0.816f, 0.228f, 2.9f, 1, 2},
    {0.432f, 0.814f, 0.158f, 0.51f, 0, 1},
}};

// The check comes before the cast, since a negative slot would turn into a huge index.
const SlotRow& rowOf(int slot) {
    if (slot < 0 || slot > 3) platform::fatal("a bed slot outside 0 to 3 was asked for");
    return slots[static_cast<std::size_t>(slot)];
}

// A smoothed pulse that rises from a to its peak of 1 at b, falls to c and is 0 outside. The three
// times have to be strictly ascending, or a division by zero follows. For 0, 0.13 and 0.38, a t of
// 0.065 is halfway up and gives 0.5.
double tent(double t, double a, double b, double c) {
    const double x = std::max(std::min((t - a) / (b - a), (c - t) / (c - b)), 0.0);
    return x * x * (3 - 2 * x);
}

} // namespace

ChristmasEve::Room::Room(const Camera& camera) : aspect(camera.aspect) {
    // The span is the room's width in view heights, so dividing it by the aspect gives a fraction
    // of the view width. At an aspect of 1.6 it is 0.523; below about 0.68 the narrow view limits
    // it.
    span = std::min(0.77f * aspect, 0.523f);
    center.x = std::max(0.06f + 0.49f * span / aspect, 1.0f / 3.0f - 0.05f * span / aspect);
    center.y = 0.618034f - 0.1f * span;
    const float2 floorUV{center.x + 0.05f * span / aspect, center.y + 0.43f * 0.625f * span};
    if (const auto ground = camera.groundPoint(floorUV)) {
        if (const auto projected = camera.project(*ground)) footing = camera.depthValue(projected->depth) - 0.27f;
    }
}

bool ChristmasEve::Room::contains(float2 uv) const {
    const float rx = 0.5f - (uv.x - center.x) / (span / aspect);
    const float ry = (uv.y - center.y) / (0.625f * span) + 0.5f;
    if (!(rx > 0.055f && rx < 0.94f)) return false;
    // The roof is highest around rx 0.54 and slopes down to both sides: at 0.2 it has come down to
    // about 0.35. The floor line slopes slightly as well.
    const float roof = 0.045f + 0.95f * std::max(std::fabs(rx - 0.54f) - 0.023f, 0.0f);
    return ry > roof && ry < 0.895f + 0.086f * rx;
}

frame::SpriteInstance ChristmasEve::Room::shell(float2 pixels) const {
    const float w = pixels.x;
    const float h = pixels.y;
    return {{w * center.x, h * center.y, 0.625f * span * h, 0.566f * span * h},
            {0, 0, 0, 0},
            {17, 0, 0, 0},
            {footing, span * h, 0, 0}};
}

ChristmasEve::Bed::Bed(int slot, const Room& room) : slot(slot) {
    const SlotRow& row = rowOf(slot);
    // The reverse of the mapping in contains(): slot 0 has x 0.26, so its feet are 0.24 of the
    // room's width to the right of the centre.
    feet = {room.center.x - (row.footX - 0.5f) * room.span / room.aspect,
            room.center.y + (row.footY - 0.5f) * 0.625f * room.span};
    scale = row.size * room.span;
    heading = 3.1415925f - row.angle;
    scarf = row.scarf;
    depth = row.depth;
}

void ChristmasEve::Bed::step(float dt) {
    // Waking takes about 0.42 seconds from 0 to 1 and dozing off about 0.74; both ends are
    // clamped.
    alertness = awake ? std::min(alertness + 2.4f * dt, 1.0f) : std::max(alertness - 1.35f * dt, 0.0f);
}

float4 ChristmasEve::Bed::motion(double seconds, float seed) const {
    static constexpr std::array<double, 4> stirPhase{1.1, 6.4, 3.8, 8.7};
    static constexpr std::array<double, 4> breathPhase{10.2, 4.4, 13.4, 1.9};
    // Called only for its range check, before the slot indexes the two tables.
    rowOf(slot);
    const auto index = static_cast<std::size_t>(slot);
    const double p1 = 8.8 + 4.4 * static_cast<double>(seed) + slot;
    // Adding a whole period keeps the sum from going negative early on, where fmod would return a
    // negative time. With seed 0, slot 0 stirs at 1.1 seconds and then every 8.8; the seed and
    // slot lengthen the period, so the sleepers drift out of step.
    const double t1 = std::fmod(seconds + p1 - stirPhase[index], p1);
    const double p2 = 16.2 + 5 * static_cast<double>(seed) + slot;
    const double t2 = std::fmod(seconds + p2 - breathPhase[index], p2);
    return {static_cast<float>(slot + 1),
            static_cast<float>(tent(t1, 0, 0.13, 0.38) - 0.34 * tent(t1, 0.27, 0.42, 0.73)),
            static_cast<float>(tent(t2, 0, 0.77, 2.56)), static_cast<float>(tent(t2, 0.48, 1.39, 2.88))};
}

ChristmasEve::ChristmasEve(const Camera& camera) : room(camera) {}

void ChristmasEve::settle(std::vector<std::shared_ptr<Sheep>>& sheep, const Camera& camera) {
    const Room room(camera);
    std::vector<Sheep*> candidates;
    for (const auto& one : sheep) {
        if (one->member) continue;
        one->sheltered = true;
        one->bed.reset();
        candidates.push_back(one.get());
    }
    for (int slot : {0, 2, 1, 3}) {
        if (candidates.empty()) break;
        const bool wantLamb = slot == 3;
        auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const Sheep* s) { return s->skip.lamb == wantLamb; });
        if (chosen == candidates.end()) chosen = candidates.begin();
        Sheep* sleeper = *chosen;
        // The pointer is read out first, because erasing makes the iterator invalid.
        candidates.erase(chosen);
        sleeper->sheltered = false;
        sleeper->bed = Bed(slot, room);
    }
}

ChristmasEve::Bed ChristmasEve::berth(const std::vector<std::shared_ptr<Sheep>>& sheep) const {
    for (int slot : {3, 0, 2, 1}) {
        const bool held = std::any_of(sheep.begin(), sheep.end(),
                                      [&](const auto& s) { return s->bed && s->bed->slot == slot; });
        if (!held) return Bed(slot, room);
    }
    const Sheep* eldest = nullptr;
    for (const auto& s : sheep) {
        if (s->bed && (!eldest || s->born < eldest->born)) eldest = s.get();
    }
    return Bed(eldest ? eldest->bed->slot : 3, room);
}

} // namespace fernlow::scene
