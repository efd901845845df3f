/*
 * Supplies vector and matrix values together with the arithmetic on them. The operators take and
 * return copies, the compound assignments are written through them, and length, normalize and
 * distance all rest on dot, so a change in the order of dot's sum reaches each of them and the
 * matrix products too. Matrices are stored by columns but built and read by row and column, and
 * they multiply column vectors from the left.
 */
#pragma once

#include <cmath>

namespace fernlow::scene {

// Small single-precision vectors and a 4x4 matrix for scene code. Every operation is done in float and in the
// order written here, so that layouts computed on different machines agree bit for bit (the build forbids fusing).
// The GPU records have their own layout-checked types; these are for computing, not for memory layouts.

struct float2 {
    float x = 0;
    float y = 0;

    // Exact comparison without tolerance: 0 equals -0, and a vector holding a NaN does not equal
    // itself.
    friend constexpr bool operator==(const float2&, const float2&) = default;
};

struct float3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr float2 xy() const { return {x, y}; }
    // The ground-plane part (x, z) of a world point.
    constexpr float2 xz() const { return {x, z}; }

    // Theme relies on this both for its own comparison and to recognise a colour that was left at
    // zero.
    friend constexpr bool operator==(const float3&, const float3&) = default;
};

struct float4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    constexpr float2 xy() const { return {x, y}; }
    constexpr float3 xyz() const { return {x, y, z}; }

    friend constexpr bool operator==(const float4&, const float4&) = default;
};

// Under a matrix product w scales the last column: 1 lets a translation held there act on a point,
// 0 keeps a direction free of it.
constexpr float4 makeFloat4(float3 v, float w) { return {v.x, v.y, v.z, w}; }

// Component-wise arithmetic, with a scalar on either side.
constexpr float2 operator+(float2 a, float2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr float2 operator-(float2 a, float2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr float2 operator*(float2 a, float2 b) { return {a.x * b.x, a.y * b.y}; }
// Divisors are not checked; at run time a zero component gives an infinity or NaN in that
// component alone.
constexpr float2 operator/(float2 a, float2 b) { return {a.x / b.x, a.y / b.y}; }
constexpr float2 operator*(float2 a, float s) { return {a.x * s, a.y * s}; }
constexpr float2 operator*(float s, float2 a) { return {s * a.x, s * a.y}; }
constexpr float2 operator/(float2 a, float s) { return {a.x / s, a.y / s}; }
constexpr float2 operator-(float2 a) { return {-a.x, -a.y}; }

constexpr float3 operator+(float3 a, float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr float3 operator-(float3 a, float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr float3 operator*(float3 a, float3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr float3 operator/(float3 a, float3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
constexpr float3 operator*(float3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr float3 operator*(float s, float3 a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr float3 operator/(float3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr float3 operator-(float3 a) { return {-a.x, -a.y, -a.z}; }

constexpr float4 operator+(float4 a, float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr float4 operator-(float4 a, float4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr float4 operator*(float4 a, float4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
constexpr float4 operator/(float4 a, float4 b) { return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w}; }
constexpr float4 operator*(float4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr float4 operator*(float s, float4 a) { return {s * a.x, s * a.y, s * a.z, s * a.w}; }
constexpr float4 operator/(float4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
constexpr float4 operator-(float4 a) { return {-a.x, -a.y, -a.z, -a.w}; }

// Each returns the changed left operand, so calls can be chained. Multiplying and dividing in
// place exist for scalars only.
constexpr float2& operator+=(float2& a, float2 b) { return a = a + b; }
constexpr float2& operator-=(float2& a, float2 b) { return a = a - b; }
constexpr float2& operator*=(float2& a, float s) { return a = a * s; }
constexpr float2& operator/=(float2& a, float s) { return a = a / s; }
constexpr float3& operator+=(float3& a, float3 b) { return a = a + b; }
constexpr float3& operator-=(float3& a, float3 b) { return a = a - b; }
constexpr float3& operator*=(float3& a, float s) { return a = a * s; }
constexpr float3& operator/=(float3& a, float s) { return a = a / s; }
constexpr float4& operator+=(float4& a, float4 b) { return a = a + b; }
constexpr float4& operator-=(float4& a, float4 b) { return a = a - b; }
constexpr float4& operator*=(float4& a, float s) { return a = a * s; }
constexpr float4& operator/=(float4& a, float s) { return a = a / s; }

// Sums run from the first component to the last.
constexpr float dot(float2 a, float2 b) { return a.x * b.x + a.y * b.y; }
constexpr float dot(float3 a, float3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float dot(float4 a, float4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Right-handed: x cross y, (1, 0, 0) and (0, 1, 0), gives z, (0, 0, 1). Swapping the operands
// flips the sign, and parallel vectors give zero.
constexpr float3 cross(float3 a, float3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The squares are formed in float, so a component beyond about 1.8e19 overflows to an infinite
// length.
inline float length(float2 v) { return std::sqrt(dot(v, v)); }
inline float length(float3 v) { return std::sqrt(dot(v, v)); }
inline float length(float4 v) { return std::sqrt(dot(v, v)); }

// The vector divided by its length (not multiplied by a reciprocal), as the preset directions are defined.
inline float2 normalize(float2 v) { return v / length(v); }
// The vector must not have zero length, or 0 / 0 makes each component NaN. For example, (3, 0, 4)
// has length 5 and becomes (0.6, 0, 0.8).
inline float3 normalize(float3 v) { return v / length(v); }
inline float4 normalize(float4 v) { return v / length(v); }

inline float distance(float2 a, float2 b) { return length(a - b); }
// Includes the height difference; for a distance along the ground, pass the xz() of both points.
inline float distance(float3 a, float3 b) { return length(a - b); }

// Expects lo <= hi. A NaN fails both tests and comes back unchanged.
constexpr float clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// a + (b - a) t, in that order.
constexpr float mix(float a, float b, float t) { return a + (b - a) * t; }
// The factor t is not clamped, so values outside 0 to 1 extrapolate. At 0 the result is a, but at
// 1 rounding can leave it slightly off b.
constexpr float2 mix(float2 a, float2 b, float t) { return a + (b - a) * t; }
constexpr float3 mix(float3 a, float3 b, float t) { return a + (b - a) * t; }
constexpr float4 mix(float4 a, float4 b, float t) { return a + (b - a) * t; }

// c²(3 − 2c) with c = x clamped to [0, 1].
constexpr float smoothstep(float x) {
    // Clamping first keeps the cubic from turning back outside the range. An x of 0.25 gives
    // 0.0625 * 2.5 = 0.15625, and 0.5 gives 0.5.
    const float c = clamp(x, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

// A 4x4 matrix stored by columns, as the shaders read it. m(row, column) reads one entry.
struct float4x4 {
    // A default matrix is all zeros, not the identity.
    float4 columns[4] = {};

    static constexpr float4x4 identity() { return fromRows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}); }

    // Transposes the rows into column storage: r0 = (1, 2, 3, 4) puts 1 in columns[0].x and 4 in
    // columns[3].x, so a translation written at the row ends lands in columns[3].
    static constexpr float4x4 fromRows(float4 r0, float4 r1, float4 r2, float4 r3) {
        return {{{r0.x, r1.x, r2.x, r3.x}, {r0.y, r1.y, r2.y, r3.y}, {r0.z, r1.z, r2.z, r3.z},
                 {r0.w, r1.w, r2.w, r3.w}}};
    }

    constexpr float4 row(int r) const {
        return {component(columns[0], r), component(columns[1], r), component(columns[2], r),
                component(columns[3], r)};
    }

    // The row comes first, the reverse of the storage: m(0, 3) reads columns[3].x. The column must
    // be 0 to 3, as it indexes the array directly.
    constexpr float operator()(int r, int c) const { return component(columns[c], r); }

    friend constexpr bool operator==(const float4x4& a, const float4x4& b) {
        return a.columns[0] == b.columns[0] && a.columns[1] == b.columns[1] && a.columns[2] == b.columns[2] &&
               a.columns[3] == b.columns[3];
    }

private:
    // An index other than 0, 1 or 2 reads w, so a wrong row number goes unnoticed.
    static constexpr float component(float4 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
};

// Each component is one row's dot product, summed from x to w. Adding up scaled columns instead
// could round differently.
constexpr float4 operator*(const float4x4& m, float4 v) {
    return {dot(m.row(0), v), dot(m.row(1), v), dot(m.row(2), v), dot(m.row(3), v)};
}

// Transforms b's columns by a one at a time, so (a * b) * v applies b first and then a, up to
// rounding.
constexpr float4x4 operator*(const float4x4& a, const float4x4& b) {
    return {{a * b.columns[0], a * b.columns[1], a * b.columns[2], a * b.columns[3]}};
}

} // namespace fernlow::scene
