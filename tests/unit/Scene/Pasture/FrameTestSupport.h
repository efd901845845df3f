/*
 * Gives the frame tests readable failure output for draw ranges, whole-frame comparison and a
 * filter that picks sprites by shape.
 */
#pragma once

#include "Frame/FrameData.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

namespace fernlow::frame {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StackItem. StackItem::sheep(0, 12) prints as sheep[0, 12), and a kind that is neither sheep nor
// sprites prints as tree.
inline void PrintTo(const StackItem& item, std::ostream* out) {
    const char* kind = item.kind == StackItem::Kind::sheep ? "sheep" : (item.kind == StackItem::Kind::sprites ? "sprites" : "tree");
    *out << kind << "[" << item.lower << ", " << item.upper << ")";
}

} // namespace fernlow::frame

namespace fernlow::scene::testing {

// Byte-for-byte equality of two runs of GPU records, as the compositor uploads them.
template <typename Record> bool sameBytes(const std::vector<Record>& a, const std::vector<Record>& b) {
    // Sizes are compared first so that memcmp stays inside both buffers; empty vectors, whose
    // data() may be null, skip it. Comparing bytes also tells 0.0 from -0.0.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0);
}

// The fields are listed one by one, so a field added to FrameData is compared only once it is
// added here too.
inline bool sameBytes(const frame::FrameData& a, const frame::FrameData& b) {
    return std::memcmp(&a.uniforms, &b.uniforms, sizeof a.uniforms) == 0 && sameBytes(a.puffs, b.puffs) &&
           sameBytes(a.clouds, b.clouds) && a.frontCloudStart == b.frontCloudStart && a.cloudKeys == b.cloudKeys &&
           sameBytes(a.sheep, b.sheep) && a.visit == b.visit && sameBytes(a.ink, b.ink) && a.inkDrops == b.inkDrops &&
           sameBytes(a.dog, b.dog) && a.dogIndex == b.dogIndex && a.skyGlows == b.skyGlows &&
           a.fieldGlows == b.fieldGlows && a.skySprites == b.skySprites && sameBytes(a.glows, b.glows) &&
           sameBytes(a.sprites, b.sprites) && a.groundSprites == b.groundSprites && a.tree == b.tree &&
           a.stack == b.stack && a.underBlades == b.underBlades;
}

// The sprites of one kind, told by the x lane of their shape.
inline std::vector<frame::SpriteInstance> spritesOfShape(const frame::FrameData& frame, float shape) {
    std::vector<frame::SpriteInstance> found;
    // Matches keep their order in the frame.
    std::copy_if(frame.sprites.begin(), frame.sprites.end(), std::back_inserter(found),
                 [shape](const frame::SpriteInstance& s) { return s.shape.x == shape; });
    return found;
}

} // namespace fernlow::scene::testing
