#pragma once

#include "SceneBase/Vector.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fernlow::scene {

// One nuzzle between two members' sheep: who meets whom, how, the two approach paths and the timing. The two
// sheep's play poses share the very same object, so it lives behind a shared pointer. Times are seconds of the scene
// clock; ground points are (x, z) metres; headings are radians facing (cos h, sin h).
class Nuzzle {
public:
    enum class Style : std::uint8_t {
        cheek,    // the first sheep walks up beside the second, which turns towards it
        lean,     // as cheek, and the two stay side by side while the touch is held
        forehead, // both walk to a common meeting point and face each other there
    };

    // The approach of one sheep.
    struct Path {
        float2 origin;
        float2 goal;
        float2 bend;            // sideways bulge at the middle, metres
        float finalHeading = 0; // the heading at the goal
        float retire = 0;       // how far it steps back along x after the release; 0 for none

        float2 position(float t) const;
        // Faces along the path and turns to the final heading over the last 0.72 size-lengths; scale is the
        // sheep's size factor.
        float facing(float t, float scale) const;
    };

    // How long a press must be held before a touch counts as a lean rather than a tap.
    static constexpr double holdDelay = 0.32;

    std::string from; // the sheep that walks to the other, or that started the meeting
    std::string to;
    Style style = Style::cheek;
    bool replay = false;
    double start = 0;
    Path first;
    Path second; // its origin and goal are equal unless the style is forehead
    float side = 1; // +1 when the first sheep stands left of the second
    float lead = 0;       // turning before walking
    float travelTime = 0; // walking
    float settle = 0;     // from start until both stand in place
    int beats = 1;        // rubs of a cheek nuzzle, 1 to 3
    bool breeze = false;  // the contact breeze of a live nuzzle has blown
    bool cancelled = false;
    std::optional<double> released;
    float prolongUntil = 0; // the latest release asked for by repeated cheek touches, past settling

    // What the layout reads of a sheep as the meeting begins.
    struct Stance {
        float2 pos;       // ground (x, z), metres
        float heading = 0;
        float size = 1;   // the sheep's size factor
    };

    // Lays the meeting out from where the two sheep stand; the centre, when given, is where they meet.
    Nuzzle(const Stance& a, const Stance& b, std::string from, std::string to, Style style, bool replay, int beats,
           double time, std::optional<float2> previewCenter);

    void release(double at) { released = at; }
    // The touch goes on: a release not yet reached is taken back.
    void keepLeaning(double at);
    // Seconds after settling at which the nuzzle lets go; infinite for a lean still held.
    float releaseAt() const;
    void cancelHold();
    // Walking progress 0 to 1 at that many seconds since the start.
    float progress(float elapsed) const;
};

// s(clamp((x - a) / (b - a), 0, 1)) with s(u) = u²(3 - 2u).
float nuzzleEase(float a, float b, float x);
// The same angle brought into (-π, π].
float shortestTurn(float angle);

} // namespace fernlow::scene
