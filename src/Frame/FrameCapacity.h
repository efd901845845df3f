#pragma once

namespace fernlow::frame {

// How many records of each array one frame can draw: the compositor's buffers hold this many, and records past
// them are dropped without error. They live here rather than with the compositor because the scenes, which know
// nothing of the GPU, cap their sprites with maxSprites.
struct FrameCapacity {
    static constexpr int puffs = 512;
    static constexpr int clouds = 48;
    static constexpr int sheep = 96;
    static constexpr int glows = 384;
    static constexpr int sprites = 1280;
};

} // namespace fernlow::frame
