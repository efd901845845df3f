#pragma once

namespace fernlow::render {

enum class CompareFunction { never, less, equal, lessEqual, greater, notEqual, greaterEqual, always };

// How a draw tests and writes depth. Depth runs from 0 (near) to 1 (far) in clip space, as the cameras' matrices
// produce it; a target cleared to 1 lets everything in front pass a "less" test.
struct DepthState {
    CompareFunction compare = CompareFunction::always;
    bool write = false;

    friend constexpr bool operator==(const DepthState&, const DepthState&) = default;
};

} // namespace fernlow::render
