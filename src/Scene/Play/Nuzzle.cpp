/*
 * Plans how two sheep come together and how long they stay so. The constructor fixes both paths
 * and the timing: a lead for turning, the travel, and a short settling pause. After that, progress
 * turns elapsed time into a fraction of the path, which position and facing take as their t, while
 * releaseAt counts from the end of settling.
 */
#include "Scene/Play/Nuzzle.h"

#include "SceneBase/Motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace fernlow::scene {

namespace {

constexpr float halfPi = std::numbers::pi_v<float> / 2;
// Facing the other sheep: a little off the x axis, so the two heads do not meet exactly nose to nose.
constexpr float facingRight = 0.09f;
// Pi less 0.09, the mirror image of facing right.
constexpr float facingLeft = 3.0515926f;

float ease(float u) { return u * u * (3 - 2 * u); }

} // namespace

// Eases from 0 at a to 1 at b and holds those values outside; a and b must differ. From 1 to 3, an
// x of 1.5 gives 0.156.
float nuzzleEase(float a, float b, float x) { return ease(clamp((x - a) / (b - a), 0, 1)); }

// Going through sine and cosine wraps the angle to between -pi and pi, so 3.5 becomes about -2.78.
float shortestTurn(float angle) { return std::atan2(std::sin(angle), std::cos(angle)); }

// The last factor is 0 at both ends and 1 halfway, so the bend is exactly the offset at the middle
// and never moves the end points.
float2 Nuzzle::Path::position(float t) const { return origin + (goal - origin) * t + bend * (4 * t * (1 - t)); }

// Looks along the path, then turns to the final heading near the end. Distances are in body sizes:
// for a reach of 2 the turn begins at t 0.64 and is complete at 0.98. A reach of 0.52 or less is
// too short to turn for.
float Nuzzle::Path::facing(float t, float scale) const {
    const float reach = length(goal - origin) / scale;
    if (reach <= 0.52f) {
        return finalHeading;
    }
    // The derivative of position with respect to t.
    const float2 tangent = (goal - origin) + (4 - 8 * t) * bend;
    const float along = std::atan2(tangent.y, tangent.x);
    const float turn = shortestTurn(along - finalHeading);
    const float w = ease(clamp(((1 - t) * reach - 0.04f) / 0.68f, 0, 1));
    return finalHeading + w * turn;
}

Nuzzle::Nuzzle(const Stance& a, const Stance& b, std::string from, std::string to, Style style, bool replay,
               int beats, double time, std::optional<float2> previewCenter)
    : from(std::move(from)), to(std::move(to)), style(style), replay(replay), start(time),
      beats(std::clamp(beats, 1, 3)) {
    const float sizeA = a.size;
    const float sizeB = b.size;
    const float mean = (sizeA + sizeB) / 2;
    if (a.pos.x < b.pos.x) {
        side = 1;
    } else if (a.pos.x > b.pos.x) {
        side = -1;
    } else {
        // Level sheep are ordered by name, so the result is stable. The members are read because
        // the parameters of the same names have been moved from.
        side = this->from < this->to ? 1 : -1;
    }
    const float e = side;
    const float2 meeting = previewCenter ? *previewCenter : (a.pos + b.pos) * 0.5f;
    const bool forehead = style == Style::forehead;

    first.origin = a.pos;
    // In a forehead nuzzle both walk: with sizes of 1 at x 0 and 4 they stop at 1.405 and 2.595.
    // Otherwise only the first walks, and the second's path has no length.
    first.goal = forehead ? meeting - float2{e * 0.595f * mean, 0} : b.pos + float2{-0.92f * e * mean, 0.036f * mean};
    {
        const float2 d = first.goal - first.origin;
        first.bend = {-e * std::min(0.48f * sizeA, 0.33f * std::fabs(d.y)), std::min(0.13f * sizeA, 0.045f * std::fabs(d.x))};
    }
    first.finalHeading = e > 0 ? facingRight : facingLeft;
    first.retire = -e * (forehead ? 0.15f : 0.29f) * sizeA;

    second.origin = b.pos;
    second.goal = forehead ? meeting + float2{e * 0.595f * mean, 0} : b.pos;
    {
        const float2 d = second.goal - second.origin;
        second.bend = {e * std::min(0.48f * sizeB, 0.33f * std::fabs(d.y)), std::min(0.13f * sizeB, 0.045f * std::fabs(d.x))};
    }
    if (forehead) {
        second.finalHeading = e < 0 ? facingRight : facingLeft;
        second.retire = e * 0.15f * sizeB;
    } else {
        second.finalHeading = halfPi + 0.12f * e;
        second.retire = 0;
    }

    float turning = std::fabs(shortestTurn(first.facing(0, sizeA) - a.heading));
    if (forehead) {
        turning = std::max(turning, std::fabs(shortestTurn(second.facing(0, sizeB) - b.heading)));
    }
    lead = 0.16f + 0.17f * turning;

    // The longer walk in body sizes sets one travel time for both, so they arrive together.
    const float walk = std::max(length(a.pos - first.goal) / sizeA, length(b.pos - second.goal) / sizeB);
    const float pace = (replay || Motion::reduced()) ? 1.14f : 1.32f + std::min(0.105f * walk, 0.84f);
    // The added 0.28 makes up for the slower ends in progress, so the steady speed equals the pace
    // on all but very short walks. A walk of 4 at pace 1.74 takes about 2.58 seconds.
    travelTime = std::max(walk / pace + 0.28f, 0.29f);
    settle = lead + travelTime + 0.07f;
}

// Takes back a release that has not yet run out, so the lean goes on; once its moment has passed,
// the release stands.
void Nuzzle::keepLeaning(double at) {
    if (at < start + static_cast<double>(settle) + static_cast<double>(releaseAt())) {
        released.reset();
    }
}

// Seconds after settling. Three cheek beats give 1.49. A lean lasts without end until released:
// let go 2 seconds after settling it gives 2.07, and let go before settling it gives the minimum
// of 0.58.
float Nuzzle::releaseAt() const {
    switch (style) {
    case Style::cheek:
        return std::max(prolongUntil, 0.73f + 0.38f * static_cast<float>(beats - 1));
    case Style::lean:
        if (!released) {
            return std::numeric_limits<float>::infinity();
        }
        return std::max(static_cast<float>(*released - start - static_cast<double>(settle)) + 0.07f, 0.58f);
    case Style::forehead:
        return 1.04f;
    }
    return 1.04f;
}

void Nuzzle::cancelHold() {
    if (style == Style::lean) {
        cancelled = true;
    }
}

float Nuzzle::progress(float elapsed) const {
    const float x = elapsed - lead;
    const float total = travelTime;
    if (x <= 0) {
        return 0;
    }
    if (x >= total) {
        return 1;
    }
    // The speed rises and falls with a smoothstep over the easing time at either end and is constant between.
    const float r = std::min(0.46f * total, 0.28f);
    const float c = total - r;
    // The integral of the smoothstep, which comes to r / 2 at u = 1. Two ramps and the steady part
    // therefore add up to c, and dividing by c makes the whole run from 0 to 1 with no jump where
    // the branches meet.
    auto g = [r](float u) { return r * u * u * u * (1 - u / 2); };
    if (x < r) {
        return g(x / r) / c;
    }
    if (x <= c) {
        return (x - r / 2) / c;
    }
    return 1 - g((total - x) / r) / c;
}

} // namespace fernlow::scene
