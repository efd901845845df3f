#include "Scene/Dews/DewRing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fernlow::scene {
namespace {

float2 pointOf(const DewRing& ring, std::size_t i) {
    return {ring.center.x + std::cos(ring.angles[i]) * ring.radius,
            ring.center.y + std::sin(ring.angles[i]) * ring.radius};
}

bool within(const DewRing::Box& box, float2 p) {
    return p.x >= box.origin.x && p.x <= box.origin.x + box.size.x && p.y >= box.origin.y &&
           p.y <= box.origin.y + box.size.y;
}

TEST(DewRing, DropsFanOverTheSheepAndTurnAwayFromTheEdges) {
    const DewRing::Box screen{{6, 6}, {1908, 1068}};
    struct Case {
        float2 sheep;
        std::size_t count;
    };
    // In the open, against the top edge (y grows upwards here) and in a corner.
    for (const Case c : {Case{{960, 500}, 3}, Case{{960, 1040}, 4}, Case{{40, 1040}, 6}, Case{{1880, 30}, 2}}) {
        const DewRing ring = DewRing::make(c.count, c.sheep, 40, 70, screen, {});
        ASSERT_EQ(ring.angles.size(), c.count);
        EXPECT_GE(ring.radius, 70);
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_TRUE(within(screen, pointOf(ring, i))) << c.sheep.x << "," << c.sheep.y << " drop " << i;
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_GT(distance(pointOf(ring, i), pointOf(ring, j)), 30) << "drops keep apart";
            }
        }
    }
    // In the open the middle of the fan points straight up.
    const DewRing open = DewRing::make(3, {960, 500}, 40, 70, screen, {});
    EXPECT_NEAR(open.angles[1], 1.5707963f, 1e-5);
}

} // namespace
} // namespace fernlow::scene
