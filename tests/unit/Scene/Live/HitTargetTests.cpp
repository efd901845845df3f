/*
 * Compares hit targets pair by pair and reads back their kind and payload. Two targets are equal
 * only if both agree, so an index shared by a star and a firefly must not make them the same.
 */
#include "Scene/Live/HitTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace fernlow::scene {
namespace {

TEST(HitTarget, EqualOnlyWhenCaseAndPayloadAgree) {
    struct Case {
        HitTarget a;
        HitTarget b;
        bool equal;
    };
    // Pairs such as star(0) and firefly(0), or collie and cloud(0), have the same payload 0 and
    // differ in kind alone; cloud(3) and cloud(4) differ in payload alone.
    const std::vector<Case> cases = {
        {HitTarget::cloud(3), HitTarget::cloud(3), true},
        {HitTarget::cloud(3), HitTarget::sheep(3), false},
        {HitTarget::cloud(3), HitTarget::cloud(4), false},
        {HitTarget::sheep(7), HitTarget::sheep(7), true},
        {HitTarget::star(0), HitTarget::firefly(0), false},
        {HitTarget::firefly(2), HitTarget::firefly(2), true},
        {HitTarget::collie(), HitTarget::collie(), true},
        {HitTarget::collie(), HitTarget::tree(), false},
        {HitTarget::collie(), HitTarget::cloud(0), false},
        {HitTarget::tree(), HitTarget::treeStar(), false},
        {HitTarget::snowball(), HitTarget::snowball(), true},
        {HitTarget::dew(), HitTarget::bubble(), false},
        {HitTarget::bubble(), HitTarget::bubble(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << name(c.a.kind()) << c.a.payload() << " vs " << name(c.b.kind())
                                        << c.b.payload();
        // Equality must not depend on the order of the two sides.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(HitTarget, CasesWithoutPayloadCarryNone) {
    for (const HitTarget t : {HitTarget::collie(), HitTarget::tree(), HitTarget::treeStar(), HitTarget::snowball(),
                              HitTarget::dew(), HitTarget::bubble()}) {
        EXPECT_EQ(t.payload(), 0) << name(t.kind());
    }
    // The counterexample: a target made with an index gives it back.
    EXPECT_EQ(HitTarget::sheep(12).payload(), 12);
    EXPECT_EQ(HitTarget::sheep(12).kind(), HitTarget::Kind::sheep);
}

} // namespace
} // namespace fernlow::scene
