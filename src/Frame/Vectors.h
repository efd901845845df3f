#pragma once

namespace fernlow::frame {

// The lane types of the GPU records. float4 carries the 16-byte alignment that the shaders' vec4 has, so that a
// record laid out from these types has the byte layout the shaders read. Scene code computes with its own vectors
// and converts when it writes a record.

struct float2 {
    float x = 0;
    float y = 0;

    friend constexpr bool operator==(const float2&, const float2&) = default;
};

struct alignas(16) float4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    friend constexpr bool operator==(const float4&, const float4&) = default;
};

static_assert(sizeof(float2) == 8 && alignof(float2) == 4);
static_assert(sizeof(float4) == 16 && alignof(float4) == 16);

} // namespace fernlow::frame
