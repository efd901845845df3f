/*
 * Checks that a circle error survives the trip through platform::Error and is worded in the
 * language in force when it is asked. Also checks the answers a store gives for threads when it
 * does not handle them itself. The language override lasts for its scope, so the order of the
 * scopes decides which wording is seen.
 */
#include "Circle/Store/CircleError.h"
#include "Circle/Store/PastureStore.h"
#include "unit/Circle/Relay/RelayTestSupport.h"

#include <gtest/gtest.h>

namespace fernlow::circle {
namespace {

// A text given by the caller is not translated, and from() rebuilds an equal error from the
// platform one.
TEST(CircleErrorText, FailedCarriesItsTextInEitherLanguage) {
    const auto error = CircleError::failed("Could not make an invitation");
    scene::AppLanguage::Override chinese("zh-Hans");
    EXPECT_EQ(error.errorDescription(), "Could not make an invitation");
    const auto back = CircleError::from(error.error());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, error);
}

TEST(CircleErrorText, FollowsTheLanguageWhenAskedNotWhenMade) {
    std::optional<platform::Error> made;
    {
        scene::AppLanguage::Override english("en");
        made = CircleError::pastureGone().error();
        // The message is plain text, filled in when the error is made. The description and the
        // code's message are looked up at each call and so turn Chinese below.
        EXPECT_EQ(made->message, "This shared pasture is gone");
    }
    scene::AppLanguage::Override chinese("zh-Hans");
    EXPECT_EQ(CircleError::from(*made)->errorDescription(), "这片共享牧场已经解散了");
    EXPECT_EQ(made->code.message(), "这片共享牧场已经解散了");
    EXPECT_FALSE(CircleError::from(platform::Error("something else")));
}

// A store that keeps the interface's defaults for threads.
class PlainStore : public CircleBackend {
public:
    std::string label() const override { return "plain"; }
    void publish(const CircleMember&, Done<void> done) override { complete<void>(std::move(done), {}); }
    void send(const CircleNudge&, Done<void> done) override { complete<void>(std::move(done), {}); }
    void fetch(Done<Fetched> done) override { complete<Fetched>(std::move(done), Fetched{}); }
    void remove(const std::vector<std::string>&, Done<void> done) override { complete<void>(std::move(done), {}); }
};

class StoreDefaultsTest : public testing::RelayFixture {};

TEST_F(StoreDefaultsTest, AStoreWithoutAThreadChannelSaysSo) {
    PlainStore store;
    std::optional<bool> took;
    std::optional<std::size_t> listed;
    store.sendThread(testing::touchThread("a", "b"), std::nullopt, [&](platform::Result<bool> r) { took = r.value(); });
    store.fetchThreads([&](platform::Result<std::vector<TouchThread>> r) { listed = r.value().size(); });
    // This tests that the optional is still empty, not that its value is false. The answers arrive
    // once the loop runs: not taken, and an empty list in place of an error.
    EXPECT_FALSE(took) << "completions come later";
    loop.runPending();
    EXPECT_EQ(took, false);
    EXPECT_EQ(listed, 0u);
}

} // namespace
} // namespace fernlow::circle
