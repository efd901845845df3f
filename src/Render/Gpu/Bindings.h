#pragma once

namespace fernlow::render {

// Where a stage's buffer and texture indices land in GL's one binding space (the twin of the macros in
// shaders/Common.glsl). Each stage has a range of its own, so that "vertex buffer 1" and "fragment buffer 1" can
// hold different buffers as they do in every pass description.
struct Bindings {
    static constexpr int stageSlots = 8;
    static constexpr int vertexBufferBase = 0;
    static constexpr int fragmentBufferBase = 8;
    static constexpr int computeBufferBase = 0;
    static constexpr int vertexTextureBase = 0;
    static constexpr int fragmentTextureBase = 8;
    static constexpr int computeTextureBase = 0;
    // The location of the first-instance uniform that every instanced vertex stage declares (Instancing.glsl).
    static constexpr int baseInstanceLocation = 0;
};

} // namespace fernlow::render
