/*
 * Checks the small vector and matrix types by exact comparison, from component arithmetic and the
 * clamped ends of smoothstep to the storage order of a matrix and its products. EXPECT_EQ allows
 * no rounding slack here, so even a change in the order of float operations can break a test.
 */
#include "SceneBase/Vector.h"

#include "VectorPrinting.h"

#include <gtest/gtest.h>

namespace fernlow::scene {
namespace {

TEST(Vector, ArithmeticIsComponentWise) {
    const float3 a{1, 2, 3};
    const float3 b{4, -5, 0.5f};
    EXPECT_EQ(a + b, (float3{5, -3, 3.5f}));
    EXPECT_EQ(a - b, (float3{-3, 7, 2.5f}));
    EXPECT_EQ(a * b, (float3{4, -10, 1.5f}));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(-a, (float3{-1, -2, -3}));
    EXPECT_EQ(dot(a, b), 4 - 10 + 1.5f);
    EXPECT_EQ(cross(float3{1, 0, 0}, float3{0, 1, 0}), (float3{0, 0, 1}));
    float2 c{1, 1};
    c += float2{2, 3};
    c *= 2;
    EXPECT_EQ(c, (float2{6, 8}));
    EXPECT_EQ(length(c), 10.0f);
    EXPECT_EQ(smoothstep(-1), 0.0f);
    EXPECT_EQ(smoothstep(0.5f), 0.5f);
    EXPECT_EQ(smoothstep(2), 1.0f);
}

TEST(Vector, NormalizeDividesByTheLength) {
    const float3 v{0.74f, 0.3f, -0.6f};
    const float l = std::sqrt(0.74f * 0.74f + 0.3f * 0.3f + 0.6f * 0.6f);
    // The expected value divides each component by the length; multiplying by 1 / l instead may
    // differ in the last bit and fail.
    EXPECT_EQ(normalize(v), (float3{0.74f / l, 0.3f / l, -0.6f / l}));
}

TEST(Vector, MatricesAreStoredByColumnsAndReadByRows) {
    const float4x4 m = float4x4::fromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    EXPECT_EQ(m.columns[0], (float4{1, 5, 9, 13}));
    EXPECT_EQ(m.row(1), (float4{5, 6, 7, 8}));
    EXPECT_EQ(m(2, 3), 12.0f);
    // Ones in the first and last places add up columns 0 and 3: 1 + 4, 5 + 8, 9 + 12 and 13 + 16.
    EXPECT_EQ((m * float4{1, 0, 0, 1}), (float4{5, 13, 21, 29}));
    EXPECT_EQ(float4x4::identity() * m, m);
    EXPECT_EQ(((m * float4x4::identity()) * float4{1, 2, 3, 4}), (m * float4{1, 2, 3, 4}));
}

} // namespace
} // namespace fernlow::scene
