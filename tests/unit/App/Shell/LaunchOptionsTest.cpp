/*
 * Checks how command-line words become a LaunchOptions value, and how LaunchRules picks the
 * application delegate and the first window from that value. Parsing comes first in each test, and
 * the rules see only its result plus a few plain inputs, such as a bundle name or whether a
 * welcome is needed. No window or application object is created here.
 */
#include "App/Shell/LaunchOptions.h"
#include "App/Shell/LaunchRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernlow::app {
namespace {

// Takes the vector by value so that a test can write its arguments as a braced list.
LaunchOptions parse(std::vector<std::string> arguments) { return LaunchOptions::parse(arguments); }

TEST(LaunchOptions, ReadsEverySwitchAndIgnoresTheRest) {
    LaunchOptions none = parse({});
    EXPECT_FALSE(none.noWelcome || none.openWindow || none.previewOnly || none.nuzzlePreview || none.panelTest ||
                 none.loginItem || none.forceX11);

    LaunchOptions all = parse({"--no-welcome", "--open-window", "--preview-only", "--nuzzle-preview", "--panel-test",
                               "--login-item", "--x11", "-platform", "offscreen", "--unknown"});
    EXPECT_TRUE(all.noWelcome);
    EXPECT_TRUE(all.openWindow);
    EXPECT_TRUE(all.previewOnly);
    EXPECT_TRUE(all.nuzzlePreview);
    EXPECT_TRUE(all.panelTest);
    EXPECT_TRUE(all.loginItem);
    EXPECT_TRUE(all.forceX11);
    EXPECT_TRUE(all.urls.empty()) << "neither a toolkit option nor its value is a URL";
    // A word that no field stands for can still be asked for by its exact text.
    EXPECT_TRUE(all.contains("--unknown"));
    // Seven switches, "-platform", its value and "--unknown" make ten: parsing keeps the words it
    // recognises as well as those it does not.
    EXPECT_EQ(all.arguments.size(), 10u);

    // The render path's word is taken as given; the renderer reads it.
    EXPECT_TRUE(none.renderPath.empty());
    EXPECT_EQ(parse({"--render-path=flat"}).renderPath, "flat");
    EXPECT_EQ(parse({"--render-path=deep", "--render-path=auto"}).renderPath, "auto") << "the last one counts";

    // Switches count only as whole arguments.
    LaunchOptions near = parse({"--no-welcome=1", "-no-welcome", "--NO-WELCOME"});
    // Each word misses by one detail: an added value, a single dash, or capital letters.
    EXPECT_FALSE(near.noWelcome);
}

// What the entry point refuses: an argument that looks like an option and is neither the program's nor Qt's.
TEST(LaunchOptions, TellsUnknownOptionsFromTheToolkitsOwn) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> unknown;
    };
    // Qt's options pass with one dash or two, and with the value after "=" or as the next word.
    // Names must match in full, so "--platforms" and "-styles=x" are reported although they begin
    // like known ones. A lone "-" or "--" is reported too, while words without a leading dash,
    // such as "offscreen" or a URL, are not. The reported words keep their order and full text,
    // including any "=" part.
    const Case cases[] = {
        {{"-platform", "offscreen", "--style=fusion", "-reverse", "--qwindowgeometry", "100x100"}, {}},
        {{"--help", "-h", "--version", "--activation-token=abc_TIME1", "--render-path=flat"}, {}},
        {{"--frobnicate", "-x", "--no-welcome=1", "-", "--"}, {"--frobnicate", "-x", "--no-welcome=1", "-", "--"}},
        {{"--platforms", "-styles=x", "offscreen", "com.quorrin.fernlow://signin/x"}, {"--platforms", "-styles=x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.arguments).unknown, c.unknown) << c.arguments.front();
    LaunchOptions asked = parse({"-h", "--version", "--activation-token=abc_TIME1"});
    EXPECT_TRUE(asked.help);
    EXPECT_TRUE(asked.version);
    EXPECT_EQ(asked.activationToken, "abc_TIME1");
    EXPECT_NE(LaunchOptions::usage().find("--render-path"), std::string::npos);
    EXPECT_NE(LaunchOptions::unknownText("--bad").find("--bad"), std::string::npos);
}

TEST(LaunchOptions, TakesArgumentsWithASchemeAsUrlsInOrder) {
    const std::string signIn = "com.quorrin.fernlow://signin/" + std::string(64, 'a');
    LaunchOptions options = parse({"--open-window", signIn, "offscreen", "https://example.org/x", "/home/user"});
    // "offscreen" and "/home/user" have no colon and so no scheme; the two that remain keep their
    // command-line order.
    EXPECT_EQ(options.urls, (std::vector<std::string>{signIn, "https://example.org/x"}));

    struct Case {
        const char* text;
        bool url;
    };
    // A scheme starts with a letter, goes on with letters, digits, "+", "-" or ".", and ends at
    // the first colon. Nothing need follow the colon, so "a:" counts, while ":" has no scheme
    // before it and "bad_char:x" fails on the underscore. One letter is enough, which is why
    // "C:\path" is taken as a URL.
    const Case cases[] = {{"a:", true},          {"x-scheme.v2+y:rest", true}, {"com.quorrin.fernlow://", true},
                          {"", false},           {":", false},                 {"1abc:rest", false},
                          {"no scheme", false},  {"-a:b", false},              {"bad_char:x", false},
                          {"C:\\path", true},    {"plain", false}};
    for (const Case& c : cases) EXPECT_EQ(LaunchOptions::isUrl(c.text), c.url) << c.text;
}

TEST(LaunchRules, ChoosesTheNuzzlePreviewForItsBundleOrItsSwitch) {
    using D = LaunchRules::Delegate;
    LaunchOptions plain = parse({});
    LaunchOptions asked = parse({"--nuzzle-preview"});
    // Either the preview's bundle name or the switch is enough on its own. A missing bundle name
    // counts as an ordinary one, so the switch alone then decides.
    EXPECT_EQ(LaunchRules::chooseDelegate("app.wendle.wallpaper", plain), D::application);
    EXPECT_EQ(LaunchRules::chooseDelegate("app.wendle.nuzzle.preview", plain), D::nuzzlePreview);
    EXPECT_EQ(LaunchRules::chooseDelegate("app.wendle.wallpaper", asked), D::nuzzlePreview);
    EXPECT_EQ(LaunchRules::chooseDelegate(std::nullopt, plain), D::application);
    EXPECT_EQ(LaunchRules::chooseDelegate(std::nullopt, asked), D::nuzzlePreview);
}

TEST(LaunchRules, OpensTheFirstWindowOfTheFirstCaseThatApplies) {
    using W = LaunchRules::FirstWindow;
    struct Case {
        bool handoff;
        std::vector<std::string> arguments;
        bool needsWelcome;
        W expected;
    };
    // The order of the rules matters where several apply. A hand-off wins over both switches in
    // the first row, and the login item and "--no-welcome" suppress a welcome that is otherwise
    // needed. "--open-window" yields none even when no welcome is due, whereas "--preview-only"
    // changes nothing: the welcome still opens. With no switch, the last flag alone chooses
    // between the welcome and the main window.
    const Case cases[] = {
        {true, {"--no-welcome", "--login-item"}, true, W::continueHandoff},
        {false, {"--login-item"}, true, W::none},
        {false, {"--no-welcome"}, true, W::none},
        {false, {"--open-window"}, false, W::none},
        {false, {}, true, W::welcome},
        {false, {"--preview-only"}, true, W::welcome},
        {false, {}, false, W::mainWindow},
    };
    for (const Case& c : cases) {
        // The empty list is tested first because front() on an empty vector is undefined.
        EXPECT_EQ(LaunchRules::chooseFirstWindow(c.handoff, parse(c.arguments), c.needsWelcome), c.expected)
            << "hand-off " << c.handoff << ", welcome needed " << c.needsWelcome << ", "
            << (c.arguments.empty() ? "no arguments" : c.arguments.front());
    }
}

} // namespace
} // namespace fernlow::app
