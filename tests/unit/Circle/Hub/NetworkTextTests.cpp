/*
 * Checks that network failures are put into words in the interface's language, whichever of the
 * two kinds of error carries them, HttpFailure or NetError. The transport's own message must not
 * show through.
 */
#include "Circle/Hub/CircleHub.h"
#include "Circle/Hub/NetworkText.h"
#include "Platform/HttpClient.h"
#include "Platform/NetError.h"
#include "SceneBase/AppLanguage.h"

#include <gtest/gtest.h>

namespace fernlow::circle {
namespace {

// What reached the menus before: the transport's English words with the system's detail in brackets.
TEST(NetworkText, TransportFailuresReadInTheInterfacesLanguage) {
    const platform::Error timedOut = platform::httpError(platform::HttpFailure::timedOut, "Operation canceled");
    // A NetError, unlike its neighbours, which are made from an HttpFailure; describe() has to
    // handle both.
    const platform::Error lost(std::string("The live link broke: Connection reset by peer"),
                               platform::NetError::closed);
    const platform::Error noHost = platform::httpError(platform::HttpFailure::cannotFindHost, "Host not found");
    {
        scene::AppLanguage::Override english("en");
        EXPECT_EQ(CircleHub::describe(timedOut), "The request timed out.");
        EXPECT_EQ(CircleHub::describe(lost), "The network connection was lost.");
        EXPECT_EQ(CircleHub::describe(noHost), "A server with the specified hostname could not be found.");
    }
    // The English override ended with the block above. The same error objects now read in Chinese,
    // so the language is chosen when an error is described, not when it is made.
    scene::AppLanguage::Override chinese("zh-Hans");
    EXPECT_EQ(CircleHub::describe(timedOut), "请求超时。");
    EXPECT_EQ(CircleHub::describe(lost), "网络连接已中断。");
    // Every failure of either transport has a text of its own, never the transport's words.
    for (int value = 1; value <= 8; ++value) {
        const platform::Error error = platform::httpError(static_cast<platform::HttpFailure>(value), "detail");
        ASSERT_TRUE(NetworkText::of(error)) << value;
        EXPECT_EQ(NetworkText::of(error)->find("detail"), std::string::npos) << value;
    }
    // The values are cast from plain numbers, so one added beyond 11 is not covered until this
    // bound is raised; the loop above has the same limit at 8.
    for (int value = 1; value <= 11; ++value) {
        EXPECT_TRUE(NetworkText::of(platform::Error("x", static_cast<platform::NetError>(value)))) << value;
    }
    EXPECT_FALSE(NetworkText::of(platform::Error("not a network failure")));
}

} // namespace
} // namespace fernlow::circle
