#include "Platform/X11/X11StartupNotice.h"

#include <gtest/gtest.h>

#include <string>

namespace fernlow::platform {
namespace {

TEST(X11StartupNotice, SaysRemoveForTheLaunchersIdentifierInChunksOfTwentyBytes) {
    struct Case {
        std::string id;
        std::string message;
        std::size_t chunks;
    };
    const Case cases[] = {
        // 14 characters and the NUL: one chunk.
        {"a", "remove: ID=\"a\"", 1},
        {"gnome-shell-1234-host-fernlow-0_TIME56789",
         "remove: ID=\"gnome-shell-1234-host-fernlow-0_TIME56789\"", 3},
        // Exactly 20 characters: the NUL needs a chunk of its own.
        {"abcdefg", "remove: ID=\"abcdefg\"", 2},
        {"say \"hi\"\\now", "remove: ID=\"say \\\"hi\\\"\\\\now\"", 2},
    };
    for (const Case& c : cases) {
        const std::string message = X11StartupNotice::removeMessage(c.id);
        EXPECT_EQ(message, c.message);
        const auto chunks = X11StartupNotice::chunks(message);
        ASSERT_EQ(chunks.size(), c.chunks) << message;
        std::string joined;
        for (const auto& chunk : chunks) joined.append(chunk.data(), chunk.size());
        // The message, its NUL, and NULs to the end of the last chunk.
        EXPECT_EQ(joined.substr(0, message.size()), message);
        EXPECT_EQ(joined.find_first_not_of('\0', message.size()), std::string::npos) << message;
    }
}

TEST(X11StartupNotice, AnswersOnlyAnIdentifierALauncherCouldHaveGiven) {
    EXPECT_TRUE(X11StartupNotice::isStartupId("kde-launcher_TIME1"));
    EXPECT_FALSE(X11StartupNotice::isStartupId(""));
    EXPECT_FALSE(X11StartupNotice::isStartupId("line\nbreak"));
    EXPECT_FALSE(X11StartupNotice::isStartupId(std::string(X11StartupNotice::maxIdLength + 1, 'a')));
    EXPECT_TRUE(X11StartupNotice::isStartupId(std::string(X11StartupNotice::maxIdLength, 'a')));
    // Without a display nothing is sent, and nothing breaks.
    EXPECT_FALSE(X11StartupNotice::end(nullptr, "id"));
    EXPECT_FALSE(X11StartupNotice::broadcast(nullptr, "remove: ID=\"id\""));
}

} // namespace
} // namespace fernlow::platform
