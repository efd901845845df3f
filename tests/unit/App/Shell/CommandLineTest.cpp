// The installed program as a terminal user starts it: its answers to --help, --version and a wrong option come
// before it looks for a display or for a copy already running.
#include "Platform/Qt/QtUrlHandoff.h"
#include "App/Shell/LaunchOptions.h"
#include "unit/App/AppTestSupport.h"
#include "unit/Platform/ProgramRun.h"
#include "unit/Platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace fernlow::app {
namespace {

using platform::testing::ProgramRun;
using platform::testing::TemporaryFolder;

struct Answer {
    std::vector<std::string> arguments;
    int exitCode;
    std::string onStdout; // a text the standard output holds; empty: the output stays empty
    std::string onStderr; // likewise for standard error
};

const Answer answers[] = {
    {{"--help"}, 0, "Usage: fernlow", ""},
    {{"-h"}, 0, "--render-path=PATH", ""},
    {{"--version"}, 0, std::string("fernlow ") + FERNLOW_EXPECTED_VERSION + "\n", ""},
    {{"--no-welcome", "--version"}, 0, "fernlow ", ""},
    {{"--frobnicate"}, 2, "", "unknown option \"--frobnicate\""},
    {{"-x"}, 2, "", "unknown option \"-x\""},
    {{"--help", "--no-such-thing"}, 2, "", "\"--no-such-thing\""},
    {{"--no-welcome=1"}, 2, "", "--no-welcome=1"},
};

// No display at all, no session bus and a private runtime folder: the answers must not need any of them.
ProgramRun::Environment bareSession(const TemporaryFolder& runtime) {
    return {{"DISPLAY", std::nullopt},           {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},   {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
            {"XDG_RUNTIME_DIR", runtime.path().string()}, {"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}};
}

void expectAnswer(const ProgramRun& run, const Answer& answer, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(run.exitCode, answer.exitCode) << run.err;
    if (answer.onStdout.empty()) {
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_NE(run.out.find(answer.onStdout), std::string::npos) << run.out;
    }
    if (answer.onStderr.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(answer.onStderr), std::string::npos) << run.err;
    }
}

TEST(CommandLine, AnswersWithoutADisplay) {
    TemporaryFolder runtime;
    for (const Answer& answer : answers) {
        const ProgramRun run = ProgramRun::of(FERNLOW_PROGRAM, answer.arguments, bareSession(runtime));
        expectAnswer(run, answer, answer.arguments.front());
    }
}

TEST(CommandLine, AnswersItselfWhileAnotherCopyRuns) {
    TemporaryFolder runtime;
    // This test holds the single instance as a running program would, and never takes a hand-over: a start that
    // tried to hand its arguments over would wait for an answer that does not come.
    platform::QtUrlHandoff running(runtime.path(), 1);
    const auto claim = running.claim({});
    ASSERT_TRUE(claim) << claim.error().message;
    ASSERT_EQ(claim.value(), platform::UrlHandoff::Claim::running);
    for (const Answer& answer : answers) {
        const ProgramRun run = ProgramRun::of(FERNLOW_PROGRAM, answer.arguments, bareSession(runtime));
        expectAnswer(run, answer, answer.arguments.front());
    }
}

// A second start from the desktop's launcher hands its window activation token on with its arguments, so that the
// running instance's window may come forward.
TEST(CommandLine, HandsTheActivationTokenToTheRunningInstance) {
    testing::application();
    struct Case {
        ProgramRun::Environment launcher;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{{"XDG_ACTIVATION_TOKEN", "wayland-token_TIME42"}, {"DESKTOP_STARTUP_ID", "x11-id"}},
         {"--open-window", "--activation-token=wayland-token_TIME42"}},
        {{{"XDG_ACTIVATION_TOKEN", std::nullopt}, {"DESKTOP_STARTUP_ID", "gnome-shell-7-host-fernlow-1_TIME9"}},
         {"--open-window", "--activation-token=gnome-shell-7-host-fernlow-1_TIME9"}},
        {{{"XDG_ACTIVATION_TOKEN", "not a token"}, {"DESKTOP_STARTUP_ID", std::nullopt}}, {"--open-window"}},
        {{{"XDG_ACTIVATION_TOKEN", std::nullopt}, {"DESKTOP_STARTUP_ID", std::nullopt}}, {"--open-window"}},
    };
    for (const Case& c : cases) {
        TemporaryFolder runtime;
        platform::QtUrlHandoff running(runtime.path());
        ASSERT_TRUE(running.claim({}));
        std::optional<platform::UrlHandoff::Arguments> received;
        running.setOnArguments([&](platform::UrlHandoff::Arguments arguments) { received = std::move(arguments); });
        ProgramRun::Environment environment = bareSession(runtime);
        environment.insert(c.launcher.begin(), c.launcher.end());
        auto later = std::async(std::launch::async, [&] {
            return ProgramRun::of(FERNLOW_PROGRAM, {"--open-window"}, environment);
        });
        testing::runEventsUntil([&] {
            return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }, 20000);
        const ProgramRun run = later.get();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(received);
        EXPECT_EQ(*received, c.expected);
        EXPECT_EQ(LaunchOptions::parse(*received).activationToken,
                  c.expected.size() > 1 ? c.expected[1].substr(LaunchOptions::activationTokenFlag.size()) : "");
        EXPECT_TRUE(LaunchOptions::parse(*received).unknown.empty());
    }
}

} // namespace
} // namespace fernlow::app
