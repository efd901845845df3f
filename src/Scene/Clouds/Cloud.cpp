/*
 * Stores a cloud's puffs and drift values, and measures afresh on each call how far the puffs
 * reach from its centre.
 */
#include "Scene/Clouds/Cloud.h"

#include <algorithm>
#include <utility>

namespace fernlow::scene {

Cloud::Cloud(int id, float2 center, std::vector<CloudPuff> puffs, float speed, float seed, float lane)
    : id(id), center(center), puffs(std::move(puffs)), speed(speed), seed(seed), lane(lane) {}

Cloud::Extent Cloud::extent() const {
    if (puffs.empty()) {
        return {};
    }
    float left = puffs.front().radius - puffs.front().offset.x;
    float right = puffs.front().offset.x + puffs.front().radius;
    float up = puffs.front().radius - puffs.front().offset.y;
    for (const CloudPuff& puff : puffs) {
        left = std::max(left, puff.radius - puff.offset.x);
        right = std::max(right, puff.offset.x + puff.radius);
        up = std::max(up, puff.radius - puff.offset.y);
    }
    // A puff lying wholly to one side would give a negative reach: offset.x 5 with radius 2 makes
    // left -3, returned as 0.
    return {std::max(0.0f, left), std::max(0.0f, right), std::max(0.0f, up)};
}

} // namespace fernlow::scene
