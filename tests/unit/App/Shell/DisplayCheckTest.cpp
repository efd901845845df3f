#include "App/Shell/DisplayCheck.h"

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

// Only ":7" has a server here, so ":9" plays a display that is set but dead.
bool answers(const std::string& display) { return display == ":7"; }

TEST(DisplayCheckTest, AStartWithoutAnAnsweringXServerIsToldSoInBothLanguages) {
    struct Case {
        const char* platform;
        const char* display;
        bool fails;
    };
    const Case cases[] = {
        {"", "", true},
        {"", ":9", true},
        {"xcb", ":9", true},
        {"", ":7", false},
        {"xcb", ":7", false},
        // Tests and headless tools run on Qt's offscreen platform, which needs no server.
        {"offscreen", "", false},
    };
    for (const Case& c : cases) {
        std::optional<std::string> problem = DisplayCheck::problem(c.platform, c.display, &answers);
        EXPECT_EQ(problem.has_value(), c.fails) << c.platform << " " << c.display;
        if (!problem) continue;
        EXPECT_NE(problem->find("X11 desktop session"), std::string::npos);
        EXPECT_NE(problem->find("X11 桌面会话"), std::string::npos);
        // An empty display has no name to quote, so the text is searched for one only in rows like
        // ":9", which must yield "DISPLAY=:9".
        if (*c.display) {
            EXPECT_NE(problem->find(std::string("DISPLAY=") + c.display), std::string::npos);
        }
    }
}

TEST(DisplayCheckTest, AWaylandSessionWithoutXWaylandIsToldToTurnXWaylandOn) {
    struct Case {
        const char* display;
        bool fails;
    };
    const Case cases[] = {{"", true}, {":9", true}, {":7", false}};
    for (const Case& c : cases) {
        std::optional<std::string> problem = DisplayCheck::problem("", c.display, &answers, "wayland-1");
        EXPECT_EQ(problem.has_value(), c.fails) << c.display;
        if (!problem) continue;
        // The user is in a desktop session: what is missing is XWayland, in both languages.
        EXPECT_NE(problem->find("XWayland in this Wayland session"), std::string::npos) << *problem;
        EXPECT_NE(problem->find("启用 XWayland"), std::string::npos) << *problem;
        // The Wayland advice replaces the plain X11 advice and is not added to it.
        EXPECT_EQ(problem->find("X11 desktop session"), std::string::npos) << *problem;
        if (*c.display) {
            EXPECT_NE(problem->find(std::string("DISPLAY=") + c.display), std::string::npos);
        }
    }
    // The offscreen platform wins over the session type: no display is needed even under Wayland.
    EXPECT_FALSE(DisplayCheck::problem("offscreen", "", &answers, "wayland-1"));
}

TEST(DisplayCheckTest, ADisplayWithNoServerBehindItDoesNotAnswer) {
    EXPECT_FALSE(DisplayCheck::serverAnswers(":65000"));
}

} // namespace
} // namespace fernlow::app
