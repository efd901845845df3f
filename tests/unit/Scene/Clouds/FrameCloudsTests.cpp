/*
 * Pins what Simulation::frame writes for the sky: cloud records, the puffs they share, the keys of
 * cached cloud pictures and the shadows of torn-off pieces. A record names its puffs by the index
 * of the first and a count, so the order of both lists matters. Plain clouds come first and have
 * keys; from frontCloudStart on come the clouds with a piece hanging from them, which have none,
 * and after them loose pieces and vapours. The scenes are set up by hand and never stepped, so
 * positions are exactly those set. Scene positions are in points, frame positions in pixels.
 */
#include "Records/FlockRoom.h"
#include "Scene/Clouds/FrameClouds.h"
#include "Scene/Pasture/Simulation.h"

#include "unit/Scene/Pasture/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace fernlow::scene {
namespace {

using testing::spritesOfShape;

constexpr float2 wide{1920, 1080};
constexpr float sky = 10.8f; // one sky unit of the wide view, points

// Puts a piece of radius 3 and seed 0.4 into the scene, anchored one sky unit right of the cloud's
// centre and two above it. Every phase but attached counts as torn off, so detached follows the
// phase. The caller gets the same object the scene holds and may still change it before taking a
// frame.
std::shared_ptr<Blob> hangingPiece(Simulation& scene, const Cloud& cloud, float neck, Blob::Phase phase) {
    auto piece = std::make_shared<Blob>(cloud.center + float2{30, 200}, 3, cloud.id, float2{1, -2}, 0, 0.4f);
    piece->neck = neck;
    piece->phase = phase;
    piece->detached = !phase.is<Blob::Phase::Attached>();
    scene.sky().blobs().push_back(piece);
    return piece;
}

// Answers 0 for a cloud without a key, so the tests read 0 as "not cached" and check that a real
// look differs from it.
std::int64_t keyOf(const frame::FrameData& data, int id) {
    const auto key = std::find_if(data.cloudKeys.begin(), data.cloudKeys.end(),
                                  [id](const frame::CloudKey& k) { return k.id == id; });
    return key == data.cloudKeys.end() ? 0 : key->look;
}

TEST(SimulationFrameClouds, EveryCloudOfAQuietSkyIsKeyedInOrder) {
    Simulation scene(wide, Theme::golden(), 3);
    const frame::FrameData data = scene.frame(2);
    ASSERT_EQ(data.clouds.size(), scene.sky().clouds().size());
    EXPECT_EQ(data.frontCloudStart, static_cast<int>(scene.sky().clouds().size()));
    ASSERT_EQ(data.cloudKeys.size(), scene.sky().clouds().size());
    std::size_t puffs = 0;
    for (std::size_t i = 0; i < scene.sky().clouds().size(); ++i) {
        EXPECT_EQ(data.cloudKeys[i].id, scene.sky().clouds()[i].id);
        // shape.x is the sum of the puffs before this cloud: clouds of 7, 8 and 6 puffs would
        // start at 0, 7 and 15. shape.z counts the puffs added by a hanging piece, none here.
        EXPECT_EQ(data.clouds[i].shape.x, static_cast<float>(puffs));
        EXPECT_EQ(data.clouds[i].shape.y, static_cast<float>(scene.sky().clouds()[i].puffs.size()));
        EXPECT_EQ(data.clouds[i].shape.z, 0);
        puffs += scene.sky().clouds()[i].puffs.size();
    }
    EXPECT_EQ(data.puffs.size(), puffs);
}

// The cached picture of a cloud is kept while the cloud only drifts or fades, and drawn again when its shape, glow,
// theme or pixel size changes.
TEST(SimulationFrameClouds, AKeyFollowsTheLookNotThePlace) {
    Simulation scene(wide, Theme::golden(), 3);
    const int id = scene.sky().clouds()[0].id;
    const std::int64_t look = keyOf(scene.frame(2), id);
    ASSERT_NE(look, 0);

    scene.sky().clouds()[0].center += float2{-140, 3};
    scene.sky().clouds()[0].fade = 0.3f;
    EXPECT_EQ(keyOf(scene.frame(2), id), look);

    // Only the pixel scale differs here, 1 instead of 2; a picture drawn at one size doesn't serve
    // the other.
    EXPECT_NE(keyOf(scene.frame(1), id), look);

    scene.sky().clouds()[0].glow = 0.5f;
    EXPECT_NE(keyOf(scene.frame(2), id), look);
    scene.sky().clouds()[0].glow = 0;
    // With the glow back at 0 the old key returns, so the key is worked out from the values and
    // doesn't count changes.
    EXPECT_EQ(keyOf(scene.frame(2), id), look);

    scene.sky().clouds()[0].puffs[2].radius += 0.25f;
    EXPECT_NE(keyOf(scene.frame(2), id), look);
    scene.sky().clouds()[0].puffs[2].radius -= 0.25f;

    scene.theme = Theme::meadowDusk();
    EXPECT_NE(keyOf(scene.frame(2), id), look);
}

TEST(SimulationFrameClouds, ACloudRecordFromItsPuffs) {
    Simulation scene(wide, Theme::golden(), 3);
    const float s = 2;
    const float U = sky * s;
    Cloud cloud(7, {500, 180}, {}, -0.3f, 0.25f, 30);
    CloudPuff core;
    core.offset = {0, -3};
    core.radius = 6;
    CloudPuff side;
    side.offset = {5, -1};
    side.radius = 3;
    side.depth = -0.5f;
    cloud.puffs = {core, side};
    cloud.glow = 0.2f;
    cloud.fade = 0.9f;
    scene.sky().clouds() = {cloud};
    const frame::FrameData data = scene.frame(s);
    ASSERT_EQ(data.clouds.size(), 1u);
    ASSERT_EQ(data.puffs.size(), 2u);
    const float2 C{1000, 360};
    EXPECT_EQ(data.puffs[0].a, (frame::float4{C.x, C.y - 3 * U, 6 * U, 0}));
    EXPECT_EQ(data.puffs[1].a, (frame::float4{C.x + 5 * U, C.y - 1 * U, 3 * U, -0.5f}));

    const float R0 = U * 4.5f; // the mean radius
    const float soft = R0 * scene.sky().style().cloudSoftness;
    const float m = 0.37f * R0 + 1.4f * soft;
    const frame::CloudInstance& c = data.clouds[0];
    // One sky unit is 21.6 pixels here. The core puff spans -6 to 6 across and reaches up to -3 -
    // 6 = -9; the side puff spans 2 to 8 and reaches only -4. The box takes the outermost of these
    // and adds the margin m.
    EXPECT_FLOAT_EQ(c.rect.x, C.x - 6 * U - m);
    EXPECT_FLOAT_EQ(c.rect.y, C.y - 9 * U - m);
    EXPECT_FLOAT_EQ(c.rect.z, C.x + 8 * U + m);
    EXPECT_FLOAT_EQ(c.rect.w, C.y + 0.16f * R0 + 1.5f * soft); // a flat base below the centre
    EXPECT_EQ(c.shape, (frame::float4{0, 2, 0, C.y}));
    EXPECT_EQ(c.look, (frame::float4{soft, 0.9f, 0.25f, R0}));
    EXPECT_EQ(c.anim, (frame::float4{scene.sky().style().cloudRagged, 1, 0.2f, 0.24f * R0}));
    EXPECT_EQ(c.origin, (frame::float4{C.x, C.y, U * 9, 0})); // the top reach is 6 + 3 sky units
}

TEST(SimulationFrameClouds, ACloudWithoutPuffsStillHasARecordAndAKey) {
    Simulation scene(wide, Theme::golden(), 3);
    scene.sky().clouds()[0].puffs.clear();
    const frame::FrameData data = scene.frame(2);
    // With no puffs there is no mean radius to take, so 2.4 sky units stand in for it: 2.4 × 21.6
    // = 51.84 pixels.
    EXPECT_FLOAT_EQ(data.clouds[0].look.w, 2.4f * sky * 2);
    EXPECT_EQ(data.clouds[0].shape.y, 0);
    EXPECT_NE(keyOf(data, scene.sky().clouds()[0].id), 0);
    // Bounds gathered over no puffs must still come out finite, or the record would have no usable
    // rectangle.
    EXPECT_TRUE(std::isfinite(data.clouds[0].rect.x) && std::isfinite(data.clouds[0].rect.z));
}

// Where along the way from the anchor to the piece the three neck puffs sit, by neck strength.
TEST(SimulationFrameClouds, AHangingPieceMovesItsCloudToTheFrontWithItsNeck) {
    struct Case {
        float neck;
        float along[3];
    };
    // A weakening neck opens a gap in the middle: at 0.5 the first puff draws back towards the
    // anchor, from 0.25 to 0.125, and the other two move towards the piece, from 0.5 to 0.75 and
    // from 0.75 to 0.875. A strength above 1 places them as 1 does.
    for (const Case c : {Case{0.5f, {0.125f, 0.75f, 0.875f}}, Case{1, {0.25f, 0.5f, 0.75f}},
                         Case{1.3f, {0.25f, 0.5f, 0.75f}}}) {
        SCOPED_TRACE(c.neck);
        Simulation scene(wide, Theme::golden(), 3);
        const Cloud& cloud = scene.sky().clouds()[1];
        const auto piece = hangingPiece(scene, cloud, c.neck, Blob::Phase::attached());
        const float s = 2;
        const float U = sky * s;
        const frame::FrameData data = scene.frame(s);
        const std::size_t n = scene.sky().clouds().size();
        ASSERT_EQ(data.clouds.size(), n);
        // The cloud at index 1 leaves the back group for the end of the list. The others close up
        // in their old order, so the second key belongs to the cloud at index 2.
        EXPECT_EQ(data.frontCloudStart, static_cast<int>(n - 1));
        EXPECT_EQ(data.cloudKeys.size(), n - 1);
        EXPECT_EQ(keyOf(data, cloud.id), 0);
        EXPECT_EQ(data.cloudKeys[0].id, scene.sky().clouds()[0].id);
        EXPECT_EQ(data.cloudKeys[1].id, scene.sky().clouds()[2].id);

        const frame::CloudInstance& front = data.clouds[n - 1];
        EXPECT_EQ(front.shape.y, static_cast<float>(cloud.puffs.size()));
        EXPECT_EQ(front.shape.z, 4); // three neck puffs and the body
        // The added puffs follow the cloud's own. With a start of 7 and 8 own puffs, the neck
        // would be at 15 to 17 and the body at 18.
        const std::size_t first = static_cast<std::size_t>(front.shape.x) + cloud.puffs.size();
        const float2 A = cloud.center * s + piece->anchor * U;
        const float2 p = piece->pos * s;
        for (int i = 0; i < 3; ++i) {
            const frame::float4 neck = data.puffs[first + static_cast<std::size_t>(i)].a;
            const float2 expected = A + (p - A) * c.along[i];
            EXPECT_NEAR(neck.x, expected.x, 1e-3);
            EXPECT_NEAR(neck.y, expected.y, 1e-3);
            EXPECT_EQ(neck.w, 0.2f);
        }
        EXPECT_EQ(data.puffs[first + 3].a, (frame::float4{p.x, p.y, U * 3, 0.5f}));
        // The cloud reaches down to the piece.
        EXPECT_GT(front.rect.w, p.y + U * 3);
    }
}

TEST(SimulationFrameClouds, ACarriedPieceWithItsNeckIsDrawnTwice) {
    Simulation scene(wide, Theme::golden(), 3);
    const Cloud& cloud = scene.sky().clouds()[0];
    hangingPiece(scene, cloud, 0.5f, Blob::Phase::carried());
    const frame::FrameData data = scene.frame(2);
    const std::size_t n = scene.sky().clouds().size();
    // The neck stays with its cloud in front, while the body gets a record of its own after it,
    // which makes n + 1.
    ASSERT_EQ(data.clouds.size(), n + 1);
    EXPECT_EQ(data.frontCloudStart, static_cast<int>(n - 1));
    EXPECT_EQ(data.clouds[n - 1].shape.z, 3); // the neck, without the body
    EXPECT_EQ(data.clouds[n].shape.y, 3);     // the body, loose
}

TEST(SimulationFrameClouds, ALoosePieceAtRestTrailsUpwardsAndAMovingOneStretches) {
    Simulation scene(wide, Theme::golden(), 3);
    // The time feeds the wobble of the third puff, sin(3 × 2 + 9 × 0.4), so it has to be fixed
    // before the frame is taken.
    scene.time = 2;
    const auto piece = hangingPiece(scene, scene.sky().clouds()[0], 0, Blob::Phase::returning(scene.sky().clouds()[0].id));
    const float s = 2;
    const float R = sky * s * 3;
    const float2 p = piece->pos * s;
    frame::FrameData data = scene.frame(s);
    frame::CloudInstance loose = data.clouds.back();
    std::size_t first = static_cast<std::size_t>(loose.shape.x);
    EXPECT_EQ(loose.shape, (frame::float4{static_cast<float>(first), 3, 0, p.y + R}));
    EXPECT_EQ(data.puffs[first].a, (frame::float4{p.x, p.y, R, 0.3f}));
    // R is 64.8 pixels. At rest the second puff has the same centre as the first, and the third
    // sits 0.32 × 64.8 = 20.7 pixels higher.
    EXPECT_EQ(data.puffs[first + 1].a, (frame::float4{p.x, p.y, R * 0.82f, -0.3f}));
    const float wobble = static_cast<float>(std::sin(3 * 2.0 + 9 * static_cast<double>(0.4f)));
    EXPECT_EQ(data.puffs[first + 2].a, (frame::float4{p.x + 0.18f * R * wobble, p.y - 0.32f * R, 0.74f * R, 0.1f}));
    EXPECT_EQ(loose.rect, (frame::float4{p.x - 2.4f * R, p.y - 2.4f * R, p.x + 2.4f * R, p.y + 2.4f * R}));
    EXPECT_EQ(loose.look, (frame::float4{std::max(0.2f * R, 1.2f), 1, 0.4f, R}));
    EXPECT_EQ(loose.anim, (frame::float4{0.4f, 0, 0.45f, std::max(0.24f * R, 1.0f)}));
    EXPECT_EQ(loose.origin, (frame::float4{p.x, p.y, 2 * R, 0}));

    // Falling fast, the trailing puff lags a good three quarters of the body behind, and thins.
    piece->vel = {0, 600};
    // No step runs between the two frames, so the piece hasn't moved and the difference comes from
    // its speed alone.
    data = scene.frame(s);
    first = static_cast<std::size_t>(data.clouds.back().shape.x);
    EXPECT_FLOAT_EQ(data.puffs[first + 1].a.y, p.y - 0.75f * R);
    EXPECT_FLOAT_EQ(data.puffs[first + 1].a.z, R * 0.62f);
}

TEST(SimulationFrameClouds, AFreshVapourCoversTheSheepsFeet) {
    Simulation scene(wide, Theme::golden(), 3);
    scene.sky().vapors().clear();
    scene.sky().vapors().emplace_back(float2{800, 500}, float2{810, 700}, 2, 0.3f, *scene.flock().sheep()[0], 1.5f);
    const float s = 2;
    const float R = sky * s * 2;
    const frame::FrameData data = scene.frame(s);
    const frame::CloudInstance& vapor = data.clouds.back();
    const std::size_t first = static_cast<std::size_t>(vapor.shape.x);
    EXPECT_EQ(vapor.shape, (frame::float4{static_cast<float>(first), 5, 1620, 1400}));
    EXPECT_EQ(data.puffs[first].a, (frame::float4{1600, 1000, R, 1}));
    // With R = 43.2 this is max(3, 0.9) + 43.2 × 0.098 × (1 - 3 / 7) = 5.42 pixels.
    const float blur = std::max(s * 1.5f, 0.9f) + R * (0.098f * (1 - s * 1.5f / 7));
    EXPECT_FLOAT_EQ(vapor.look.x, blur);
    EXPECT_EQ(vapor.look.y, 1);
    // The seed is the sheep's, not the 0.3 the vapour was made with.
    EXPECT_EQ(vapor.look.z, scene.flock().sheep()[0]->seed);
    EXPECT_EQ(vapor.origin, (frame::float4{1600, 1000, 3, 1}));
    EXPECT_LE(vapor.rect.w, 1400 + 0.25f * R + 1e-3f);
    // The box ends a quarter radius below the foot line: 1400 + 10.8 = 1410.8 pixels.
    EXPECT_FLOAT_EQ(vapor.rect.w, 1400 + 0.25f * R);
}

TEST(SimulationFrameClouds, InASharedRoomFarBackCloudsAreLeftOutButFrontCloudsNot) {
    Simulation scene(wide, Theme::golden(), 3);
    scene.circle.flock = std::make_shared<circle::FlockRoom>("room", nullptr, 1);
    // Both clouds lie 648 points beyond an edge. The first has nothing hanging from it and is
    // dropped; the second is kept because of its piece. So n - 1 records remain, n - 2 of them
    // back clouds. Neither cloud has a key, the one for having no record, the other for being in
    // front.
    scene.sky().clouds()[0].center.x = -60 * sky;
    scene.sky().clouds()[1].center.x = 1920 + 60 * sky;
    hangingPiece(scene, scene.sky().clouds()[1], 1, Blob::Phase::attached());
    const frame::FrameData data = scene.frame(1);
    const std::size_t n = scene.sky().clouds().size();
    EXPECT_EQ(data.frontCloudStart, static_cast<int>(n - 2));
    EXPECT_EQ(data.clouds.size(), n - 1);
    EXPECT_EQ(keyOf(data, scene.sky().clouds()[0].id), 0);
    EXPECT_EQ(keyOf(data, scene.sky().clouds()[1].id), 0);
}

TEST(SimulationFrameClouds, ShadeIsFullInsideAThirdOfTheShadowAndNoneAtItsEdge) {
    frame::FrameUniforms u;
    u.shadowTint.w = 0.6f;
    u.counts.x = 2;
    // An entry holds the place on the ground, one over the half width, and the strength. Here 0.5
    // + 0.9 is capped at 1, and the tint's 0.6 scales the result.
    u.cloudShadow[0] = {4, -30, 0.2f, 0.5f};
    u.cloudShadow[1] = {4, -30, 0.2f, 0.9f};
    EXPECT_FLOAT_EQ(cloudShade(u, {4, -30}), 0.6f);        // the sum is capped at 1
    EXPECT_FLOAT_EQ(cloudShade(u, {4 + 1.4f, -30}), 0.6f); // within 0.3 of the 5 m half width
    EXPECT_EQ(cloudShade(u, {4 + 5, -30}), 0);
    // A distance in depth counts 0.69 times, so the edge lies 5 / 0.69 = 7.25 m away. The next
    // check, at 4 / 0.69 = 5.8 m, is four fifths of the way out and still shaded.
    EXPECT_EQ(cloudShade(u, {4, -30 - 5 / 0.69f}), 0); // the shadow is shallower in depth
    EXPECT_GT(cloudShade(u, {4, -30 - 4 / 0.69f}), 0);
    // The two entries stay in the array, but a count of 0 keeps them from having an effect.
    u.counts.x = 0;
    EXPECT_EQ(cloudShade(u, {4, -30}), 0);
}

// A detached piece high in the sky casts no shadow; it fades in below 16 % of the view height and is whole from 37 %.
TEST(SimulationFrameClouds, APiecesShadowFadesInAsItComesDown) {
    const float s = 2;
    const float2 S = wide;
    const float R = sky * 3;
    for (const float share : {0.1f, 0.2f, 0.3f, 0.37f, 0.6f}) {
        SCOPED_TRACE(share);
        Simulation scene(wide, Theme::golden(), 3);
        const auto piece = hangingPiece(scene, scene.sky().clouds()[0], 0, Blob::Phase::carried());
        piece->pos = {900, share * S.y};
        const frame::FrameData data = scene.frame(s);
        const auto shadows = spritesOfShape(data, 6);
        if (share <= 0.16f) {
            EXPECT_TRUE(shadows.empty());
            continue;
        }
        ASSERT_EQ(shadows.size(), 1u);
        const float y = piece->pos.y;
        // The shadow lies 1.65 radii below the piece, held between 67.5 % and 97.6 % of the view
        // height. At share 0.6 the piece is at 648, and 648 + 53.5 is less than 729, so the shadow
        // is at 729. Then h is 40.5, a is 0.061, f is 1 and the strength is 0.74 - 0.32 × 0.061 =
        // 0.72.
        const float my = std::min(0.976f * S.y, std::max(0.675f * S.y, y + 1.65f * R));
        const float h = std::max(my - y - 1.25f * R, 0.0f);
        const float a = smoothstep(h / (0.25f * S.y));
        const float f = smoothstep((share - 0.16f) / 0.21f);
        EXPECT_NEAR(shadows[0].color.w, f * (0.74f - 0.32f * a), 1e-6);
        EXPECT_FLOAT_EQ(shadows[0].pos.y, my * s);
        EXPECT_EQ(shadows[0].shape, (frame::float4{6, 0.4f, 0, 0}));
    }
}

TEST(SimulationFrameClouds, AFallingPiecesShadowEndsWhereItLands) {
    Simulation scene(wide, Theme::golden(), 3);
    const auto ground = scene.landingPoint({960, 860});
    ASSERT_TRUE(ground);
    const auto piece = hangingPiece(scene, scene.sky().clouds()[0], 0, Blob::Phase::falling(*ground, {900, 300}, 1, 1));
    const auto landing = scene.camera.project(*ground);
    ASSERT_TRUE(landing);
    const auto shadows = spritesOfShape(scene.frame(2), 6);
    ASSERT_EQ(shadows.size(), 1u);
    // The row comes from projecting the landing point, not from the piece's own height; the last
    // factor turns points into pixels.
    EXPECT_FLOAT_EQ(shadows[0].pos.y, landing->uv.y * wide.y * 2);

    // The snow scene's sky has no meadow to cast on.
    Simulation snowSky(wide, Theme::christmas(), 3);
    hangingPiece(snowSky, snowSky.sky().clouds()[0], 0, Blob::Phase::carried())->pos = {900, 700};
    EXPECT_TRUE(spritesOfShape(snowSky.frame(2), 6).empty());
}

} // namespace
} // namespace fernlow::scene
