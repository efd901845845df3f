/*
 * Tests the camera against geometry worked out separately: points built from its axes at a known
 * depth and screen place are sent through project and the matrices, while ray and groundPoint are
 * checked by projecting their results back. Screen coordinates run from 0 to 1 with v downwards,
 * whereas clip y points up and the view looks along -z, which explains the sign changes in the
 * expected values. Other tests pin each theme's lens, the limits of the depth value and the blur
 * on both sides of the focus.
 */
#include "SceneBase/Camera.h"

#include "SceneBase/Terrain.h"
#include "VectorPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fernlow::scene {
namespace {

constexpr float degree = 3.1415925f / 180.0f;

void expectNear(float3 actual, float3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Expected lens values. A positive pitch looks up, and fovYDegrees is the full vertical angle,
// halved before its tangent is taken.
struct LensRow {
    std::string themeId;
    float eyeHeight;
    float pitchDegrees;
    float fovYDegrees;
    float focusDistance;
    float apertureRadius;
};

TEST(CameraScene, EachThemeGetsItsLens) {
    const std::vector<LensRow> rows = {
        {"golden", 1.22f, 0.8f, 34, 15, 0.052f},     {"meadow-dusk", 1.22f, 0.8f, 34, 15, 0.052f},
        {"first-snow", 1.22f, 0.8f, 34, 15, 0.052f}, {"snow-dusk", 1.22f, 0.8f, 34, 15, 0.052f},
        {"noel", 1.22f, 0.8f, 34, 15, 0.052f},       {"day", 0.92f, -2, 32, 12, 0.012f},
        {"night", 0.92f, -2, 32, 12, 0.012f},        {"xmas", 0.92f, -2, 32, 12, 0.012f},
    };
    const float aspect = 16.0f / 9.0f;
    for (const LensRow& row : rows) {
        const Camera camera = Camera::scene(aspect, Theme::named(row.themeId));
        const float p = row.pitchDegrees * degree;
        // The eye height is measured from the terrain at the origin, not from zero.
        EXPECT_FLOAT_EQ(camera.position.y, Terrain::height(0, 0) + row.eyeHeight) << row.themeId;
        EXPECT_EQ(camera.position.x, 0.0f);
        EXPECT_EQ(camera.position.z, 0.0f);
        // With no pitch this is straight along -z; a pitch of -2 degrees gives a negative y, so
        // the camera looks slightly down.
        expectNear(camera.forward, {0, std::sin(p), -std::cos(p)}, 1e-6f, row.themeId + " forward");
        expectNear(camera.right, {1, 0, 0}, 1e-6f, row.themeId + " right");
        expectNear(camera.up, {0, std::cos(p), std::sin(p)}, 1e-6f, row.themeId + " up");
        EXPECT_FLOAT_EQ(camera.tanHalfFovY, std::tan(row.fovYDegrees * 0.5f * degree)) << row.themeId;
        EXPECT_FLOAT_EQ(camera.tanHalfFovX, aspect * camera.tanHalfFovY) << row.themeId;
        EXPECT_EQ(camera.aspect, aspect);
        EXPECT_EQ(camera.near, 0.1f);
        EXPECT_EQ(camera.far, 4000.0f);
        EXPECT_EQ(camera.focusDistance, row.focusDistance) << row.themeId;
        EXPECT_EQ(camera.apertureRadius, row.apertureRadius) << row.themeId;
    }
}

TEST(Camera, DefaultLensStandsAboutOneMetreTwentyUp) {
    const Camera camera(1.5f);
    EXPECT_NEAR(camera.position.y, 1.195f, 0.001f);
    EXPECT_EQ(camera.focusDistance, 12.0f);
    EXPECT_EQ(camera.apertureRadius, 0.012f);
    // Half of a 32 degree field of view.
    EXPECT_FLOAT_EQ(camera.tanHalfFovY, std::tan(16 * degree));
}

struct ViewOffset {
    float depth;
    float nx; // -1 left edge .. 1 right edge
    float ny; // -1 bottom edge .. 1 top edge
};

// A world point at a depth and a place on the screen, built from the camera's axes.
float3 pointAt(const Camera& camera, ViewOffset o) {
    // At depth d the view is tanHalfFovX * d wide on either side of the axis, so nx = 1 lands
    // exactly on the right edge at any depth.
    return camera.position + camera.forward * o.depth + camera.right * (o.nx * camera.tanHalfFovX * o.depth) +
           camera.up * (o.ny * camera.tanHalfFovY * o.depth);
}

// Covers the centre, the four edges and points from half a metre to 150 m away.
const std::vector<ViewOffset> offsets = {
    {10, 0, 0}, {5, 1, 0}, {5, -1, 0}, {20, 0, 1}, {20, 0, -1}, {3, 0.5f, -0.25f}, {150, -0.8f, 0.6f}, {0.5f, 0.2f, 0.9f},
};

TEST(CameraProject, PutsTheTopLeftAtZeroAndYGrowsDownwards) {
    // One wide and one tall view, so a mix-up of the horizontal and vertical field would show.
    for (const Camera& camera : {Camera::scene(1.6f, Theme::golden()), Camera::scene(0.75f, Theme::day())}) {
        for (const ViewOffset& o : offsets) {
            const auto projected = camera.project(pointAt(camera, o));
            ASSERT_TRUE(projected.has_value());
            // An nx of 0.5 lands at u = 0.75, and an ny of -0.25 at v = 0.625.
            EXPECT_NEAR(projected->uv.x, 0.5f + 0.5f * o.nx, 2e-5f) << o.depth << " " << o.nx << " " << o.ny;
            EXPECT_NEAR(projected->uv.y, 0.5f - 0.5f * o.ny, 2e-5f) << o.depth << " " << o.nx << " " << o.ny;
            // The tolerance grows with depth, as float error does: 0.003 at 150 m.
            EXPECT_NEAR(projected->depth, o.depth, 2e-5f * o.depth);
        }
        // Straight up the screen is up in the world, and right is right.
        EXPECT_LT(camera.project(camera.position + float3{0, 1, -10})->uv.y, 0.5f);
        EXPECT_GT(camera.project(camera.position + float3{1, 0, -10})->uv.x, 0.5f);
    }
}

TEST(CameraProject, RefusesPointsAtOrBehindTheNearPlane) {
    const Camera level(1.5f, 0.92f, 0); // looks exactly along -z
    ASSERT_EQ(level.forward, (float3{0, 0, -1}));
    // With a level camera the depth equals the distance along -z, so this point lies on the near
    // plane itself, which is already refused.
    EXPECT_FALSE(level.project(level.position + float3{0, 0, -0.1f}).has_value());
    EXPECT_TRUE(level.project(level.position + float3{0, 0, -0.11f}).has_value());
    const Camera camera = Camera::scene(1.5f, Theme::golden());
    EXPECT_FALSE(camera.project(camera.position).has_value());
    EXPECT_FALSE(camera.project(camera.position + float3{0, 0, 5}).has_value());
    // A NaN in x makes the depth NaN even though forward has no x part. Comparisons with NaN are
    // false, so a test for depth <= near would let it through.
    EXPECT_FALSE(camera.project({std::nanf(""), 0, -5}).has_value());
}

TEST(CameraMatrices, AgreeWithProjectAndDepthValue) {
    const Camera camera = Camera::scene(1.6f, Theme::golden());
    // With near 0.1 and far 4000 this is 4000 / (0.1 - 4000), and the next entry is the same value
    // times near.
    EXPECT_FLOAT_EQ(camera.proj(2, 2), -1.000025f);
    EXPECT_FLOAT_EQ(camera.proj(2, 3), -0.1000025f);
    // Makes clip w the negated eye z, which is the depth to divide by.
    EXPECT_EQ(camera.proj(3, 2), -1.0f);
    EXPECT_EQ(camera.proj(3, 3), 0.0f);
    EXPECT_EQ(camera.view.row(3), (float4{0, 0, 0, 1}));
    for (const ViewOffset& o : offsets) {
        const float3 p = pointAt(camera, o);
        const auto projected = camera.project(p);
        ASSERT_TRUE(projected.has_value());
        const float4 eye = camera.view * makeFloat4(p, 1);
        EXPECT_NEAR(eye.z, -projected->depth, 2e-5f * o.depth); // the view looks along -z
        const float4 clip = camera.proj * eye;
        EXPECT_NEAR(clip.w, projected->depth, 2e-5f * o.depth);
        EXPECT_NEAR(clip.x / clip.w, 2 * projected->uv.x - 1, 2e-5f);
        EXPECT_NEAR(clip.y / clip.w, 1 - 2 * projected->uv.y, 2e-5f); // clip y is up, uv v is down
        EXPECT_NEAR(clip.z / clip.w, camera.depthValue(projected->depth), 1e-5f);
    }
}

TEST(CameraDepthValue, ClampsCloseDepthsAndReachesOneAtFar) {
    const Camera camera(1.5f);
    // Depths are clamped to 0.101, just beyond the near plane, so zero and negative depths give no
    // division by zero and the result stays above 0, at about 0.0099.
    const float closest = camera.depthValue(0.101f);
    EXPECT_EQ(camera.depthValue(0.1f), closest);
    EXPECT_EQ(camera.depthValue(0), closest);
    EXPECT_EQ(camera.depthValue(-3), closest);
    EXPECT_GT(closest, 0.0f);
    EXPECT_EQ(camera.depthValue(4000), 1.0f);
    // Most of the range is spent close to the camera: 10 m gives about 0.9900 and 11 m about
    // 0.9909.
    EXPECT_LT(camera.depthValue(10), camera.depthValue(11));
}

TEST(CameraRay, InvertsTheProjection) {
    const Camera camera = Camera::scene(1.6f, Theme::golden());
    // Exact equality holds because both offsets from the axis are zero at the centre.
    EXPECT_EQ(camera.ray({0.5f, 0.5f}), camera.forward);
    for (float2 uv : {float2{0, 0}, float2{1, 1}, float2{0.25f, 0.8f}, float2{0.9f, 0.1f}, float2{0.5f, 0.7f}}) {
        const float3 direction = camera.ray(uv);
        EXPECT_NEAR(length(direction), 1.0f, 1e-6f);
        // The distance is arbitrary, since points along one ray share a screen place.
        const auto back = camera.project(camera.position + direction * 7);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->uv.x, uv.x, 1e-5f);
        EXPECT_NEAR(back->uv.y, uv.y, 1e-5f);
    }
}

TEST(CameraGroundPoint, LandsOnTheGroundUnderTheScreenPoint) {
    for (const Camera& camera : {Camera::scene(1.6f, Theme::golden()), Camera::scene(1.6f, Theme::day())}) {
        // A level line of sight meets the screen at v of about 0.523 with the golden lens and
        // 0.439 with the day lens, so these points look downwards in both.
        for (float2 uv : {float2{0.5f, 0.9f}, float2{0.1f, 0.99f}, float2{0.8f, 0.75f}, float2{0.5f, 0.62f}}) {
            const auto ground = camera.groundPoint(uv);
            ASSERT_TRUE(ground.has_value()) << uv.x << " " << uv.y;
            EXPECT_NEAR(ground->y, Terrain::height(ground->x, ground->z), 1e-3f);
            EXPECT_LT(ground->z, 0.0f);
            // Being on the terrain is not enough; projecting back shows that it is the spot under
            // this screen point.
            const auto back = camera.project(*ground);
            ASSERT_TRUE(back.has_value());
            EXPECT_NEAR(back->uv.x, uv.x, 1e-4f);
            EXPECT_NEAR(back->uv.y, uv.y, 1e-4f);
        }
        EXPECT_FALSE(camera.groundPoint({0.5f, 0.1f}).has_value()); // sky
    }
}

TEST(CameraDepthOfField, BlursBeyondTheFocusWithALimitedAperture) {
    const Camera wide = Camera::scene(1.6f, Theme::golden()); // focus 15 m, aperture 0.052 m
    // Beyond the focus the aperture is capped at 0.017, which leaves about a third of this lens.
    EXPECT_FLOAT_EQ(wide.farApertureScale(), 0.017f / 0.052f);
    EXPECT_EQ(wide.cocFraction(15), 0.0f);
    // 10 m and 30 m lie equally far from the focus in 1/depth; only the far side has its aperture limited.
    EXPECT_FLOAT_EQ(wide.cocFraction(30) / wide.cocFraction(10), 0.017f / 0.052f);
    // Very small depths are clamped, so the blur stops growing close to the lens.
    EXPECT_EQ(wide.cocFraction(0.01f), wide.cocFraction(0.05f));
    EXPECT_GT(wide.cocFraction(0.05f), wide.cocFraction(1));

    const Camera plain = Camera::scene(1.6f, Theme::day()); // focus 12 m, aperture 0.012 m
    // An aperture of 0.012 is below the cap, so both sides blur alike: 1/8 - 1/12 and 1/12 - 1/24
    // are both 1/24.
    EXPECT_EQ(plain.farApertureScale(), 1.0f);
    EXPECT_FLOAT_EQ(plain.cocFraction(24), plain.cocFraction(8));
}

TEST(CameraWidthFraction, IsTheShareOfTheViewOneMetreCovers) {
    const Camera camera = Camera::scene(1.6f, Theme::golden());
    for (float depth : {2.0f, 10.0f, 60.0f}) {
        const float3 centre = camera.position + camera.forward * depth;
        // Projects the ends of a one metre bar centred on the axis. At 10 m the view is about 9.78
        // m wide, so the bar covers about 0.102 of it.
        const float left = camera.project(centre - camera.right * 0.5f)->uv.x;
        const float right = camera.project(centre + camera.right * 0.5f)->uv.x;
        EXPECT_NEAR(right - left, camera.widthFractionPerMetre(depth), 1e-5f) << depth;
    }
}

} // namespace
} // namespace fernlow::scene
