#include "Records/GlassDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace fernlow::circle {

namespace {

// A point in quantization units (0 to 255 on each axis).
struct Cell {
    int x = 0;
    int y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// A stretch of a stroke between two retained points with the point inside it that strays most from their chord.
struct Gap {
    std::size_t stroke = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t at = 0;
    double error = 0;
};

// Below this a point adds nothing a viewer would see: 0.4 units off its chord, vertical offsets counting half.
constexpr double keepAbove = 0.16;

// Squared distance of p from the chord a-b, with vertical components halved: handwriting wobbles more across the
// line than along it, and the glass is half as tall as it is wide.
double chordError(Cell p, Cell a, Cell b) {
    const double abx = b.x - a.x;
    const double aby = 0.5 * (b.y - a.y);
    const double apx = p.x - a.x;
    const double apy = 0.5 * (p.y - a.y);
    const double t = std::clamp((apx * abx + apy * aby) / std::max(abx * abx + aby * aby, 0.00001), 0.0, 1.0);
    const double ex = apx - t * abx;
    const double ey = apy - t * aby;
    return ex * ex + ey * ey;
}

// The point strictly between first and last that strays most (the earliest on ties), as a gap when it matters.
std::optional<Gap> widestGap(const std::vector<Cell>& points, std::size_t stroke, std::size_t first,
                             std::size_t last) {
    std::optional<Gap> best;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double error = chordError(points[i], points[first], points[last]);
        if (!best || error > best->error) {
            best = Gap{stroke, first, last, i, error};
        }
    }
    if (best && best->error > keepAbove) {
        return best;
    }
    return std::nullopt;
}

int quantize(float v) { return static_cast<int>(std::round(255.0 * static_cast<double>(v))); }

} // namespace

GlassDrawing::GlassDrawing(std::vector<Stroke> strokes, std::vector<std::uint8_t> bytes)
    : strokes_(std::move(strokes)), bytes_(std::move(bytes)) {}

std::optional<GlassDrawing> GlassDrawing::fromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < minBytes || bytes.size() > maxBytes || bytes[0] != version) {
        return std::nullopt;
    }
    std::vector<Stroke> strokes;
    std::size_t at = 1;
    int total = 0;
    while (true) {
        const int count = bytes[at];
        if (static_cast<int>(strokes.size()) >= maxStrokes || count == 0) {
            return std::nullopt;
        }
        total += count;
        if (total > maxPoints) {
            return std::nullopt;
        }
        ++at;
        if (bytes.size() - at < 2 * static_cast<std::size_t>(count)) {
            return std::nullopt;
        }
        Stroke stroke;
        stroke.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i, at += 2) {
            stroke.push_back({static_cast<float>(bytes[at]) / 255.0f, static_cast<float>(bytes[at + 1]) / 255.0f});
        }
        strokes.push_back(std::move(stroke));
        if (at == bytes.size()) {
            break;
        }
    }
    return GlassDrawing(std::move(strokes), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::optional<GlassDrawing> GlassDrawing::capturing(const std::vector<Stroke>& strokes) {
    if (strokes.empty() || static_cast<int>(strokes.size()) > maxStrokes) {
        return std::nullopt;
    }
    std::vector<std::vector<Cell>> cells;
    cells.reserve(strokes.size());
    for (const Stroke& stroke : strokes) {
        if (stroke.empty()) {
            return std::nullopt;
        }
        std::vector<Cell> kept;
        for (const Point& p : stroke) {
            // Written as a negated range test so that a coordinate that is not a number fails too.
            if (!(p[0] >= 0 && p[0] <= 1 && p[1] >= 0 && p[1] <= 1)) {
                return std::nullopt;
            }
            const Cell c{quantize(p[0]), quantize(p[1])};
            if (kept.empty() || !(kept.back() == c)) {
                kept.push_back(c);
            }
        }
        cells.push_back(std::move(kept));
    }

    std::vector<std::vector<bool>> retained(cells.size());
    int count = 0;
    std::vector<Gap> gaps;
    for (std::size_t s = 0; s < cells.size(); ++s) {
        const std::size_t n = cells[s].size();
        retained[s].assign(n, false);
        retained[s][0] = true;
        ++count;
        if (n >= 2) {
            retained[s][n - 1] = true;
            ++count;
        }
        if (n > 2) {
            if (std::optional<Gap> gap = widestGap(cells[s], s, 0, n - 1)) {
                gaps.push_back(*gap);
            }
        }
    }
    while (count < maxPoints && !gaps.empty()) {
        auto widest = gaps.begin();
        for (auto it = gaps.begin(); it != gaps.end(); ++it) {
            if (it->error > widest->error) {
                widest = it;
            }
        }
        const Gap gap = *widest;
        gaps.erase(widest);
        retained[gap.stroke][gap.at] = true;
        ++count;
        if (std::optional<Gap> left = widestGap(cells[gap.stroke], gap.stroke, gap.first, gap.at)) {
            gaps.push_back(*left);
        }
        if (std::optional<Gap> right = widestGap(cells[gap.stroke], gap.stroke, gap.at, gap.last)) {
            gaps.push_back(*right);
        }
    }

    std::vector<std::uint8_t> bytes{version};
    for (std::size_t s = 0; s < cells.size(); ++s) {
        const auto kept = static_cast<std::uint8_t>(std::count(retained[s].begin(), retained[s].end(), true));
        bytes.push_back(kept);
        for (std::size_t i = 0; i < cells[s].size(); ++i) {
            if (retained[s][i]) {
                bytes.push_back(static_cast<std::uint8_t>(cells[s][i].x));
                bytes.push_back(static_cast<std::uint8_t>(cells[s][i].y));
            }
        }
    }
    return fromBytes(bytes);
}

} // namespace fernlow::circle
