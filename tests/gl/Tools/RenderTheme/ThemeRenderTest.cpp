/*
 * Checks the theme renderer from both ends: how its command line becomes options, and what files a
 * render with given options leaves behind. The second test fills the options directly, so it does
 * not depend on the parser. It decodes the written files again and judges them by size and number
 * of colours.
 */
#include "RenderTheme/ThemeRender.h"

#include "Render/Gpu/PngImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fernlow::tools {
namespace {

TEST(ThemeRenderOptions, ReadsTheCommandLineAndRefusesWhatItCannotUse) {
    // A repeated theme option adds to the list, in the order given, and does not replace the
    // earlier one.
    auto options = ThemeRenderOptions::parse({"--theme", "noel", "--theme", "golden", "--size", "320x180",
                                              "--passes", "2", "--seconds", "1.5", "--plate", "--out", "/tmp/x"});
    ASSERT_TRUE(options) << options.error().message;
    EXPECT_EQ(options.value().themes, (std::vector<std::string>{"noel", "golden"}));
    EXPECT_EQ(options.value().width, 320);
    EXPECT_EQ(options.value().height, 180);
    EXPECT_EQ(options.value().passes, 2);
    EXPECT_FLOAT_EQ(options.value().seconds, 1.5f);
    EXPECT_TRUE(options.value().writePlate);
    EXPECT_EQ(options.value().out, std::filesystem::path("/tmp/x"));
    // The word "all" comes back as an empty list of themes, not as a list of every name.
    EXPECT_TRUE(ThemeRenderOptions::parse({"--theme", "all"}).value().themes.empty());

    // Each entry breaks one rule. For example, "960x540px" starts as a good size but has text
    // after it, and the lone "--passes" lacks its value.
    const std::vector<std::vector<std::string>> refused = {
        {"--theme", "summer"}, {"--size", "960"},   {"--size", "10x10"}, {"--size", "960x540px"},
        {"--passes", "0"},     {"--passes"},        {"--seconds", "-1"}, {"--colour"},
    };
    for (const auto& arguments : refused) {
        EXPECT_FALSE(ThemeRenderOptions::parse(arguments)) << arguments.front();
    }
}

// A real bake and frame at a tiny size: the file is a PNG of the asked size that shows a picture, not a flat fill.
TEST(ThemeRender, WritesAFrameAndPlateOfATheme) {
    ThemeRenderOptions options;
    options.themes = {"meadow-dusk"};
    options.width = 96;
    options.height = 64;
    options.passes = 1;
    options.seconds = 1;
    options.gallery = true;
    options.writePlate = true;
    options.out = std::filesystem::path(FERNLOW_TEST_OUTPUT) / "render-theme";
    // Clearing the folder first means that a picture left by an earlier run cannot pass for this
    // one.
    std::filesystem::remove_all(options.out);
    auto rendered = renderThemes(options);
    ASSERT_TRUE(rendered) << rendered.error().message;
    ASSERT_EQ(rendered.value().size(), 1u);
    const RenderedTheme& one = rendered.value().front();
    EXPECT_EQ(one.frame.filename(), "meadow-dusk-96x64.png");
    ASSERT_TRUE(one.plate);
    for (const auto& path : {one.frame, *one.plate}) {
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        auto png = render::PngImage::decode(bytes);
        ASSERT_TRUE(png) << path;
        EXPECT_EQ(png.value().width, 96);
        EXPECT_EQ(png.value().height, 64);
        std::set<std::uint32_t> colours;
        // Three bytes are packed into one number and the fourth is ignored, so transparency alone
        // does not count as a colour: 10, 20, 30 becomes 1971210. Of the 6144 pixels, more than
        // 100 must differ in colour.
        for (std::size_t i = 0; i + 3 < png.value().rgba.size(); i += 4) {
            colours.insert(std::uint32_t(png.value().rgba[i]) | std::uint32_t(png.value().rgba[i + 1]) << 8 |
                           std::uint32_t(png.value().rgba[i + 2]) << 16);
        }
        EXPECT_GT(colours.size(), 100u) << path;
    }
}

} // namespace
} // namespace fernlow::tools
