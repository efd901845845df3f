#pragma once

#include "Records/GlassDrawing.h"
#include "Records/VisitReason.h"
#include "SceneBase/Vector.h"

#include <optional>
#include <vector>

namespace fernlow::scene {

// What a visiting sheep writes on the fogged glass with its nose: the note it brought, or for a reminder a built-in
// word, as timed pen strokes in glass units (x right, y down; a note's unit square covers GlassDrawing's corner and
// span, centred on (0, -0.115)), with an ink radius and twelve beads of condensation.
struct GlassWriting {
    struct Stroke {
        std::vector<float2> points;
        std::vector<float> distance; // running length along points, from 0
        float start = 0;             // seconds within the writing
        float end = 0;
    };

    // Where the pen is at one moment, and the ink already on the glass.
    struct Sample {
        float2 tip;
        float lift = 0; // 0 on the glass, 1 at the top of a hop between strokes
        std::vector<float4> segments; // (from x, from y, to x, to y)
    };

    static constexpr int dropletCount = 12;
    static constexpr float shortest = 0.48f;
    static constexpr float longest = 8.8f;

    std::vector<Stroke> strokes;
    float duration = 0;
    float radius = 0;
    std::vector<float4> droplets; // (x, y, shown from, 0)

    // A hello without a drawing writes nothing: none. A drawing writes itself, whatever the reason (which still sets
    // the pace); water and stretch without a drawing write their word.
    static std::optional<GlassWriting> make(circle::VisitReason reason,
                                            const std::optional<circle::GlassDrawing>& drawing);

    // t is seconds since the pen first touched the glass. Without ink only the tip and lift are worked out, for the
    // pen's look-ahead.
    Sample sample(float t, bool ink = true) const;
};

} // namespace fernlow::scene
