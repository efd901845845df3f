#include "Scene/Sheep/BedroomRoom.h"

#include "SceneBase/Terrain.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

BedroomRoom::BedroomRoom(const Camera& camera) : aspect(camera.aspect) {
    span = std::min(0.77f * aspect, 0.523f);
    center.x = std::max(0.06f + 0.49f * span / aspect, 1.0f / 3.0f - 0.05f * span / aspect);
    center.y = 0.618034f - 0.1f * span;
    const float2 floorUV{center.x + 0.05f * span / aspect, center.y + 0.43f * 0.625f * span};
    if (const auto ground = camera.groundPoint(floorUV)) {
        // A little nearer than the floor, so that only the blades just before the room cover its foot.
        if (const auto projected = camera.project(*ground)) {
            footing = camera.depthValue(projected->depth - 0.27f);
            findGround(camera, projected->depth);
        }
    }
}

void BedroomRoom::findGround(const Camera& camera, float depth) {
    // Each step's column of the screen, followed out to the floor's distance, and the ground straight under or
    // over that point seen from the camera: where a flat room at that distance meets the land.
    std::array<float, 5> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const float rx = static_cast<float>(i) / static_cast<float>(rows.size() - 1);
        const float u = center.x + (0.5f - rx) * span / aspect;
        const float3 ray = camera.ray({u, 0.5f});
        const float along = dot(ray, camera.forward);
        if (!(along > 1e-4f)) return;
        const float3 at = camera.position + ray * (depth / along);
        const auto seen = camera.project(Terrain::point(at.x, at.z));
        if (!seen || !std::isfinite(seen->uv.y)) return;
        rows[i] = (seen->uv.y - center.y) / (0.625f * span) + 0.5f;
    }
    ground = rows;
}

bool BedroomRoom::contains(float2 uv) const {
    const float rx = 0.5f - (uv.x - center.x) / (span / aspect);
    const float ry = (uv.y - center.y) / (0.625f * span) + 0.5f;
    if (!(rx > 0.055f && rx < 0.94f)) return false;
    const float roof = 0.045f + 0.95f * std::max(std::fabs(rx - 0.54f) - 0.023f, 0.0f);
    return ry > roof && ry < 0.895f + 0.086f * rx;
}

frame::SpriteInstance BedroomRoom::shell(float2 pixels) const {
    const float w = pixels.x;
    const float h = pixels.y;
    return {{w * center.x, h * center.y, 0.625f * span * h, 0.566f * span * h},
            {0, 0, 0, 0},
            {17, ground[0], ground[1], ground[2]},
            {footing, span * h, ground[3], ground[4]}};
}

} // namespace fernlow::scene
