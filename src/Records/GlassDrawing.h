#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fernlow::circle {

// A handwritten note: strokes of points in the unit square (y down), with the compact byte form that travels inside
// a lick event and that every receiver checks. A drawing always holds the exact bytes its strokes were decoded from,
// so the sender's strokes and the receiver's are the same.
//
// Byte form, version 1: the byte 0x01, then per stroke its point count (1 to 255) and that many (x, y) byte pairs,
// a byte b standing for b / 255. There is no stroke count and no trailer: the data ends exactly after the last stroke.
class GlassDrawing {
public:
    using Point = std::array<float, 2>;
    using Stroke = std::vector<Point>;

    static constexpr std::uint8_t version = 1;
    static constexpr int maxStrokes = 40;
    static constexpr int maxPoints = 240;
    static constexpr std::size_t minBytes = 4;
    static constexpr std::size_t maxBytes = 1 + maxStrokes + 2 * maxPoints; // 521
    // The rectangle of the glass the unit square covers: a point p lies at corner + span × p in glass units.
    static constexpr Point span{0.96f, 0.48f};
    static constexpr Point corner{-0.48f, -0.355f};

    // None unless the bytes are a well-formed note within the limits.
    static std::optional<GlassDrawing> fromBytes(std::span<const std::uint8_t> bytes);
    // Quantizes strokes captured on the glass, keeps the points that matter most within the point budget and
    // encodes them; none for no strokes, too many, an empty stroke or a coordinate outside [0, 1].
    static std::optional<GlassDrawing> capturing(const std::vector<Stroke>& strokes);

    const std::vector<Stroke>& strokes() const { return strokes_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    friend bool operator==(const GlassDrawing&, const GlassDrawing&) = default;

private:
    GlassDrawing(std::vector<Stroke> strokes, std::vector<std::uint8_t> bytes);

    std::vector<Stroke> strokes_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace fernlow::circle
