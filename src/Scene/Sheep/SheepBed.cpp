/*
 * Places a sleeper in the bedroom from a fixed table of four slots and derives its stirring and
 * breathing from the clock and its seed, so only the alertness is carried from step to step.
 */
#include "Scene/Sheep/SheepBed.h"

#include "Platform/Fatal.h"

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

const SlotRow& rowOf(int slot) {
    if (slot < 0 || slot > 3) platform::fatal("a bed slot outside 0 to 3 was asked for");
    return slots[static_cast<std::size_t>(slot)];
}

// A smooth bump: 0 up to a, 1 at b and 0 again from c on, taking the lower of the rising and
// falling lines.
double tent(double t, double a, double b, double c) {
    const double x = std::max(std::min((t - a) / (b - a), (c - t) / (c - b)), 0.0);
    return x * x * (3 - 2 * x);
}

} // namespace

SheepBed::SheepBed(int slot, const BedroomRoom& room) : slot(slot) {
    const SlotRow& row = rowOf(slot);
    // footX counts from the right edge, hence the minus: 0.26 lands 0.24 of the room's width right
    // of its centre.
    feet = {room.center.x - (row.footX - 0.5f) * room.span / room.aspect,
            room.center.y + (row.footY - 0.5f) * 0.625f * room.span};
    scale = row.size * room.span;
    heading = 3.1415925f - row.angle;
    scarf = row.scarf;
    depth = row.depth;
}

void SheepBed::step(float dt) {
    alertness = awake ? std::min(alertness + 2.4f * dt, 1.0f) : std::max(alertness - 1.35f * dt, 0.0f);
}

float4 SheepBed::motion(double seconds, float seed) const {
    static constexpr std::array<double, 4> stirPhase{1.1, 6.4, 3.8, 8.7};
    static constexpr std::array<double, 4> breathPhase{10.2, 4.4, 13.4, 1.9};
    // Called just for its range check, since slot is a public field and indexes both arrays below.
    rowOf(slot);
    const auto index = static_cast<std::size_t>(slot);
    // Seed 0.5 in slot 2 repeats every 13 s. Adding the period before subtracting the phase keeps
    // fmod from returning a negative time early on.
    const double p1 = 8.8 + 4.4 * static_cast<double>(seed) + slot;
    const double t1 = std::fmod(seconds + p1 - stirPhase[index], p1);
    const double p2 = 16.2 + 5 * static_cast<double>(seed) + slot;
    const double t2 = std::fmod(seconds + p2 - breathPhase[index], p2);
    return {static_cast<float>(slot + 1),
            static_cast<float>(tent(t1, 0, 0.13, 0.38) - 0.34 * tent(t1, 0.27, 0.42, 0.73)),
            static_cast<float>(tent(t2, 0, 0.77, 2.56)), static_cast<float>(tent(t2, 0.48, 1.39, 2.88))};
}

} // namespace fernlow::scene
