#pragma once

namespace fernlow::frame {

// One step of the depth-ordered middle of a frame: a run of sheep records, a run of sprite records, or the baked
// tree. Ranges are half-open, [lower, upper); the tree carries none, so two tree items are always equal.
struct StackItem {
    enum class Kind { sheep, sprites, tree };

    Kind kind = Kind::tree;
    int lower = 0;
    int upper = 0;

    static constexpr StackItem sheep(int lower, int upper) { return {Kind::sheep, lower, upper}; }
    static constexpr StackItem sprites(int lower, int upper) { return {Kind::sprites, lower, upper}; }
    static constexpr StackItem tree() { return {Kind::tree, 0, 0}; }

    friend constexpr bool operator==(const StackItem& a, const StackItem& b) {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::tree || (a.lower == b.lower && a.upper == b.upper);
    }
};

} // namespace fernlow::frame
