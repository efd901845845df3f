/*
 * Checks that visit reasons survive the trip through their raw numbers and that a reminder
 * interval which is negative or not finite switches the reminder off.
 */
#include "Records/VisitReason.h"
#include "Scene/Visits/VisitReminder.h"

#include <gtest/gtest.h>

#include <limits>

namespace fernlow::scene {
namespace {

using circle::VisitReason;

TEST(VisitVocabulary, ReasonsTravelAsTheirNumbers) {
    EXPECT_EQ(circle::allVisitReasons,
              (std::array<VisitReason, 3>{VisitReason::hello, VisitReason::water, VisitReason::stretch}));
    for (VisitReason reason : circle::allVisitReasons) {
        EXPECT_EQ(circle::visitReasonFromRawValue(circle::rawValue(reason)), reason);
        EXPECT_FALSE(circle::title(reason).empty());
    }
    // Numbers without a reason must give an empty result, not a cast to an unnamed value.
    EXPECT_FALSE(circle::visitReasonFromRawValue(-1));
    EXPECT_FALSE(circle::visitReasonFromRawValue(3));
}

TEST(VisitVocabulary, AnIntervalThatIsNoTimeTurnsTheReminderOff) {
    for (double bad : {-15.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // A working interval goes first, so the 0 below is a change and not a leftover.
        VisitReminder::setInterval(900, 1);
        VisitReminder::setInterval(bad, 7);
        EXPECT_EQ(VisitReminder::interval, 0) << bad;
        EXPECT_EQ(VisitReminder::changedAt, 7);
    }
    // The settings are static, so they are cleared for later tests.
    VisitReminder::setInterval(0, 0);
}

} // namespace
} // namespace fernlow::scene
