/*
 * Plans a note written on the glass and replays it at a given time. make takes strokes from a
 * drawing or a built-in word, rounds their corners, sets them on a clock with hops between, and
 * fits the total to the allowed duration. Droplets come last, because their times depend on the
 * fitted strokes. sample is const and works from the time alone, so moments can be asked for in
 * any order.
 */
#include "Scene/Visits/GlassWriting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fernlow::scene {

namespace {

using Glyph = std::vector<std::vector<float>>;

// The words are drawn on a 0-100 grid with y down, one flat x, y list per stroke.
const Glyph shui{
    {49, 5, 51, 11, 50, 48, 50, 83, 48, 94, 35, 86},
    {9, 36, 19, 36, 37, 33, 33, 45, 24, 61, 13, 73, 5, 78},
    {87, 20, 78, 30, 66, 39, 57, 44},
    {51, 29, 57, 44, 67, 59, 80, 71, 94, 79},
};
const Glyph qi{
    {13, 23, 26, 22, 43, 20},
    {30, 6, 29, 39},
    {6, 42, 25, 40, 49, 38},
    {29, 40, 28, 74},
    {29, 56, 44, 54},
    {15, 54, 14, 66, 9, 81, 4, 89},
    {14, 66, 26, 74, 43, 82, 65, 87, 92, 88},
    {55, 17, 69, 16, 87, 15, 84, 41},
    {57, 42, 84, 40},
    {55, 38, 55, 62, 58, 69, 68, 71, 86, 70, 92, 66, 94, 55},
};
const Glyph shen{
    {52, 4, 44, 16},
    {26, 17, 27, 59},
    {27, 18, 49, 16, 73, 15, 74, 82, 72, 94, 60, 89},
    {28, 32, 60, 30},
    {28, 45, 61, 43},
    {9, 62, 36, 59, 70, 54},
    {91, 39, 76, 53, 58, 67, 36, 80, 16, 88, 6, 91},
};

// The middle of a note's square on the glass.
constexpr float glassMiddleY = -0.115f;

// Grid point 50, 50 lands on x and the glass's middle height, and 100 grid units span size. With x
// = 0 and size 0.465, the point 49, 5 becomes about -0.005, -0.324.
std::vector<std::vector<float2>> character(const Glyph& glyph, float x, float size) {
    std::vector<std::vector<float2>> strokes;
    for (const std::vector<float>& flat : glyph) {
        std::vector<float2> points;
        for (std::size_t i = 0; i + 1 < flat.size(); i += 2) {
            points.push_back({x + (flat[i] - 50) * size / 100, glassMiddleY + (flat[i + 1] - 50) * size / 100});
        }
        strokes.push_back(std::move(points));
    }
    return strokes;
}

// A nose cannot turn a sharp corner: each inner point becomes a short curve of three.
std::vector<float2> rounded(const std::vector<float2>& points) {
    // With fewer than three points there is no inner corner to round.
    if (points.size() < 3) {
        return points;
    }
    auto pull = [](float2 g, float2 towards) {
        const float d = length(towards - g);
        // Moves 0.021 toward the neighbour, but never more than 0.34 of the way, so the curves of
        // two adjacent corners cannot cross. A neighbour 0.1 away gives a move of 0.021, one 0.05
        // away a move of 0.017.
        const float m = d < 0.001f ? 0.34f : std::min(0.021f / d, 0.34f);
        return g + (towards - g) * m;
    };
    std::vector<float2> out{points.front()};
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const float2 g = points[i];
        const float2 a = pull(g, points[i - 1]);
        const float2 c = pull(g, points[i + 1]);
        out.push_back(a);
        // The midpoint of a quadratic curve from a to c that has the old corner as its control
        // point.
        out.push_back(0.5f * g + 0.25f * (a + c));
        out.push_back(c);
    }
    out.push_back(points.back());
    return out;
}

float smooth(float u) { return smoothstep(u); }

} // namespace

std::optional<GlassWriting> GlassWriting::make(circle::VisitReason reason,
                                               const std::optional<circle::GlassDrawing>& drawing) {
    GlassWriting writing;
    std::vector<std::vector<float2>> raw;
    // A drawing wins over the reason, so a note is written as drawn whatever the visit is for; the
    // reason then only affects the speed.
    if (drawing) {
        const float2 corner{circle::GlassDrawing::corner[0], circle::GlassDrawing::corner[1]};
        const float2 span{circle::GlassDrawing::span[0], circle::GlassDrawing::span[1]};
        for (const circle::GlassDrawing::Stroke& stroke : drawing->strokes()) {
            std::vector<float2> points;
            for (const circle::GlassDrawing::Point& p : stroke) {
                points.push_back(corner + span * float2{p[0], p[1]});
            }
            raw.push_back(std::move(points));
        }
        writing.radius = 0.019f;
    } else if (reason == circle::VisitReason::water) {
        raw = character(shui, 0, 0.465f);
        writing.radius = 0.03f;
    } else if (reason == circle::VisitReason::stretch) {
        // The two centres and sizes put the grids side by side: the left one ends at -0.014 and
        // the right one begins at about 0.012.
        raw = character(qi, -0.217f, 0.406f);
        for (std::vector<float2>& stroke : character(shen, 0.216f, 0.409f)) {
            raw.push_back(std::move(stroke));
        }
        writing.radius = 0.0165f;
    } else {
        return std::nullopt;
    }

    // Water is written slowly and carefully; everything else at a brisker hand.
    const float speed = reason == circle::VisitReason::water ? 1.0f : 1.54f;
    float clock = 0;
    for (const std::vector<float2>& points : raw) {
        if (points.empty()) {
            continue;
        }
        Stroke stroke;
        stroke.points = rounded(points);
        stroke.distance.push_back(0);
        for (std::size_t i = 1; i < stroke.points.size(); ++i) {
            stroke.distance.push_back(stroke.distance.back() + length(stroke.points[i] - stroke.points[i - 1]));
        }
        if (!writing.strokes.empty()) {
            const float hop = length(stroke.points.front() - writing.strokes.back().points.back());
            // Longer hops take longer, up to a limit: a hop of 0.2 takes 0.146 and none takes more
            // than 0.23. The fixed 0.08 keeps the gap above zero, which sample relies on when it
            // divides by it.
            clock += std::min(0.33f * hop, 0.15f) + 0.08f;
        }
        stroke.start = clock;
        // The fixed 0.071 gives even a single dot a length in time, so neither total here nor a
        // stroke's span in sample is ever zero.
        stroke.end = clock + 0.071f + stroke.distance.back() / speed;
        clock = stroke.end;
        writing.strokes.push_back(std::move(stroke));
    }
    if (writing.strokes.empty()) {
        // A drawing without any points still yields a writing, with the shortest duration and
        // nothing to show.
        writing.duration = shortest;
        return writing;
    }

    const float total = clock;
    writing.duration = std::clamp(total, shortest, longest);
    // Strokes and hops scale alike, so the rhythm stays the same whether the note is slowed to the
    // shortest duration or hurried to the longest.
    const float stretch = writing.duration / total;
    for (Stroke& stroke : writing.strokes) {
        stroke.start *= stretch;
        stroke.end *= stretch;
    }

    const int count = static_cast<int>(writing.strokes.size());
    for (int i = 0; i < dropletCount; ++i) {
        // Spreads the droplets evenly over the strokes; i stays below dropletCount, so the index
        // stays below count.
        const Stroke& stroke = writing.strokes[static_cast<std::size_t>(i * count / dropletCount)];
        const int n = static_cast<int>(stroke.points.size());
        const int k = std::min((7 * i + 2) % n, n - 1);
        float2 tangent = stroke.points[static_cast<std::size_t>(std::min(k + 1, n - 1))] -
                         stroke.points[static_cast<std::size_t>(std::max(k - 1, 0))];
        const float len = length(tangent);
        // A lone dot has no direction, so a fixed one stands in and avoids dividing by zero.
        tangent = len < 0.0001f ? float2{0, 1} : tangent / len;
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        // Measured from the middle of the line, so the droplet's centre lies at least 0.005
        // outside the ink, on alternating sides.
        const float off = side * (writing.radius + 0.005f + 0.004f * static_cast<float>(i % 3));
        const float2 at = stroke.points[static_cast<std::size_t>(k)] + off * float2{tangent.y, -tangent.x};
        const float along = stroke.distance[static_cast<std::size_t>(k)] / std::max(stroke.distance.back(), 0.0001f);
        // The small delay lets the pen pass first. Halfway along a stroke the droplet shows at
        // 0.58 of its time, when the easing in sample has brought the tip to about 0.6 of its
        // length.
        const float shown = stroke.start + (stroke.end - stroke.start) * std::clamp(along + 0.08f, 0.1f, 1.0f);
        writing.droplets.push_back({at.x, at.y, shown, 0});
    }
    return writing;
}

GlassWriting::Sample GlassWriting::sample(float t, bool ink) const {
    Sample out;
    if (strokes.empty()) {
        return out;
    }
    out.tip = strokes.front().points.front();
    if (t < 0) {
        return out;
    }
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& stroke = strokes[i];
        if (i > 0 && t < stroke.start) {
            // The nose hops from the end of the last stroke to the start of this one.
            const Stroke& previous = strokes[i - 1];
            // With the last stroke ending at 1.0 and this one starting at 1.2, t = 1.05 gives u =
            // 0.25 and a lift of about 0.71; the lift peaks at 1 midway.
            const float u = (t - previous.end) / (stroke.start - previous.end);
            const float2 from = out.tip;
            const float2 to = stroke.points.front();
            out.tip = from + (to - from) * smooth(u);
            out.lift = std::sin(std::numbers::pi_v<float> * clamp(u, 0, 1));
            return out;
        }
        const float e = (t - stroke.start) / (stroke.end - stroke.start);
        if (stroke.points.size() == 1) {
            if (ink) {
                const float2 p = stroke.points[0];
                out.segments.push_back({p.x, p.y, p.x, p.y});
            }
            out.tip = stroke.points[0];
        } else {
            // The nose sets off gently, runs, and slows into the end of the stroke.
            const float g = std::min(e, 1.0f);
            // The curve runs from 0 to 1 and passes 0.5 at g = 0.5. Its slope is 0.5 at both ends
            // and 1.25 in the middle.
            const float reach = g * (g * (1.5f - g) + 0.5f) * stroke.distance.back();
            out.tip = stroke.points.back();
            for (std::size_t k = 0; k + 1 < stroke.points.size(); ++k) {
                const float d0 = stroke.distance[k];
                if (!(d0 < reach)) {
                    out.tip = stroke.points[k];
                    break;
                }
                const float d1 = stroke.distance[k + 1];
                float2 to = stroke.points[k + 1];
                if (reach < d1) {
                    // Cuts the segment at the pen: with d0 = 0.10, d1 = 0.14 and reach = 0.11, a
                    // quarter of it is drawn.
                    to = stroke.points[k] + (to - stroke.points[k]) * ((reach - d0) / std::max(d1 - d0, 1e-9f));
                }
                if (ink) {
                    out.segments.push_back({stroke.points[k].x, stroke.points[k].y, to.x, to.y});
                }
                out.tip = to;
                if (reach < d1) {
                    break;
                }
            }
        }
        // A finished stroke falls through to the next one with the tip left at its end, which is
        // where the hop above starts from. After the last stroke the pen rests there with the
        // whole note drawn.
        if (e < 1 || i + 1 == strokes.size()) {
            out.lift = 0;
            return out;
        }
    }
    return out;
}

} // namespace fernlow::scene
