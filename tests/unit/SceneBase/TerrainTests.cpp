/*
 * Checks the ground height function, the ray search built on it and the grass exposure. Heights
 * and exposures are compared with reference tables, while ray hits are compared with
 * Terrain::height at the hit's own x and z. The edge cases cover rays that are too short, start
 * underground or never come down.
 */
#include "SceneBase/Terrain.h"

#include "VectorPrinting.h"

#include <gtest/gtest.h>

namespace fernlow::scene {

namespace {

struct HeightCase {
    float x;
    float z;
    float height;
};

TEST(TerrainHeight, MatchesReferenceValues) {
    // From a separate single-precision evaluation of the ground formulas; the tolerance allows for the last bits of
    // the maths library's exp and sin, nothing more.
    const HeightCase cases[] = {
        {0, 0, 0.2749929130077362f},         {0, -1000, 111.40419006347656f},   {3000, 0, -40.611778259277344f},
        {0, -3000, -40.633079528808594f},    {12.5f, -40, 2.7027692794799805f},  {-30, -60, -2.367950677871704f},
        {44, -70, 7.989752769470215f},       {3, -9, -0.9377641677856445f},      {-120, -800, 44.41459655761719f},
        {400, -1200, 102.10993957519531f},   {-1500, -2000, -8.49007511138916f}, {150, 0, -0.12366539239883423f},
        {100, -120, -0.02547423541545868f},  {-200, -150, -16.667499542236328f},
    };
    for (const HeightCase& c : cases) {
        // The tolerance has a fixed part for heights near zero and a relative part for tall ones:
        // at 111.4 it is about 0.0002 + 0.00022 = 0.00042.
        EXPECT_NEAR(Terrain::height(c.x, c.z), c.height, 2e-4f + 2e-6f * std::fabs(c.height))
            << "at (" << c.x << ", " << c.z << ")";
    }
}

TEST(TerrainHeight, HasItsLandmarks) {
    EXPECT_NEAR(Terrain::height(0, 0), 0.275f, 0.0005f);
    EXPECT_NEAR(Terrain::height(0, -1000), 111, 1);     // the far hills
    EXPECT_NEAR(Terrain::height(0, -3000), -40, 1.5f);  // sunk below the horizon
    // The diagonal point lies about 3000 from the origin, as the one above does, so the sinking
    // must follow distance and not z alone.
    EXPECT_NEAR(Terrain::height(2121, -2121), -40, 1.5f);
    // The hills fade in from 150 m without a step.
    EXPECT_NEAR(Terrain::height(149.99f, -10), Terrain::height(150.01f, -10), 0.01f);
    // point() keeps x and z and fills in y from height(), with exact equality.
    EXPECT_EQ(Terrain::point(12.5f, -40), (float3{12.5f, Terrain::height(12.5f, -40), -40}));
}

TEST(TerrainRaycast, HandlesShortUndergroundAndSkywardRays) {
    const float3 down{0, -1, 0};
    const float3 ahead{0, 0, -1};
    // A limit of 0.3 or 0 leaves no room for the search, even though the ray points straight at
    // the ground.
    EXPECT_FALSE(Terrain::raycast({0, 10, 0}, down, 0.3f).has_value());
    EXPECT_FALSE(Terrain::raycast({0, 10, 0}, down, 0).has_value());

    const float3 underground{0, -5, 0};
    // A ray that starts below the ground hits at its first sample, 0.3 along the direction, and
    // not at the origin.
    EXPECT_EQ(Terrain::raycast(underground, ahead), underground + ahead * 0.3f);

    EXPECT_FALSE(Terrain::raycast({0, 2, 0}, {0, 1, 0}).has_value());
    EXPECT_FALSE(Terrain::raycast({0, 20, 0}, ahead).has_value()); // level and high: nothing within 160 m
    // The ground here is at about 0.275, so the ray would need about 9.7 to reach it, beyond the
    // limit of 5.
    EXPECT_FALSE(Terrain::raycast({0, 10, 0}, down, 5).has_value());
}

TEST(TerrainRaycast, FindsTheGroundJustBelowTheSurface) {
    struct RayCase {
        float3 origin;
        float3 direction;
    };
    // Each origin is above the ground, and the directions are unit length so that distances along
    // the ray are true lengths.
    const RayCase cases[] = {
        {{0, 10, 0}, {0, -1, 0}},
        {{0, 1.2f, 0}, normalize(float3{0.1f, -0.05f, -1})},
        {{0, 1.5f, 0}, normalize(float3{-0.3f, -0.02f, -1})},
        {{5, 3, -2}, normalize(float3{0.5f, -0.2f, -1})},
    };
    for (const RayCase& c : cases) {
        const auto hit = Terrain::raycast(c.origin, c.direction);
        // This must stop the test on a miss, because hit is dereferenced next.
        ASSERT_TRUE(hit.has_value());
        const float ground = Terrain::height(hit->x, hit->z);
        // The ray point itself is returned, on the ground's side of the surface and within the bisection's reach.
        EXPECT_LE(hit->y, ground);
        EXPECT_NEAR(hit->y, ground, 1e-3f);
        const float3 along = *hit - c.origin;
        // The projection on the direction equals the full length only if the hit lies on the ray
        // and ahead of the origin.
        EXPECT_NEAR(dot(along, c.direction), length(along), 1e-3f);
    }
    // Straight down, the height error equals the error along the ray, so the tolerance can be
    // tighter than above.
    EXPECT_NEAR(Terrain::raycast({0, 10, 0}, {0, -1, 0})->y, Terrain::height(0, 0), 1e-4f);
}

struct ExposureCase {
    float x;
    float z;
    float exposed;
};

TEST(TerrainExposedGrass, MatchesReferenceValues) {
    const ExposureCase cases[] = {
        {0, -5, 0.290805459022522f},     {1.3f, -7.7f, 0.9666892886161804f}, {-4.2f, -12.9f, 0.058193933218717575f},
        {10, -20, 1.0f},                 {-25.5f, -3.25f, 0.0f},             {7.77f, -33.3f, 0.45291322469711304f},
    };
    for (const ExposureCase& c : cases) {
        EXPECT_NEAR(Terrain::exposedGrass({c.x, 0, c.z}), c.exposed, 1e-5f) << "at (" << c.x << ", " << c.z << ")";
        // Only the ground position counts.
        EXPECT_EQ(Terrain::exposedGrass({c.x, 40, c.z}), Terrain::exposedGrass({c.x, -3, c.z}));
    }
}

TEST(TerrainExposedGrass, StaysWithinZeroAndOne) {
    // Sweeps a grid over negative and positive x and mostly negative z, to catch values that leave
    // the range between the reference points.
    for (float x = -60; x <= 60; x += 3.7f) {
        for (float z = -80; z <= 5; z += 2.9f) {
            const float exposed = Terrain::exposedGrass({x, 0, z});
            EXPECT_GE(exposed, 0.0f);
            EXPECT_LE(exposed, 1.0f);
        }
    }
}

} // namespace
} // namespace fernlow::scene
