/*
 * Covers how welcome pictures are found by name, how a sheep's look maps to a portrait key, and
 * how a portrait swaps its preset for a rendered picture. Rendering is replaced by a holder that
 * stores the completions, so a test decides when and in which order answers arrive. An answer
 * takes effect through the main loop, which is why the tests run pending work before reading the
 * picture.
 */
#include "unit/App/Welcome/WelcomeTestSupport.h"

#include "App/Portraits/OutfitPortrait.h"
#include "App/Art/WelcomeArt.h"
#include "App/Art/WelcomeArtwork.h"

#include <vector>

namespace fernlow::app {
namespace {

using scene::SheepLook;

TEST(WelcomeArtTest, PicturesAreLookedForByTheirKind) {
    for (const char* name : {"logo", "guide", "flower0", "flower8"}) EXPECT_EQ(WelcomeArt::extension(name), "png");
    for (const char* name : {"green", "cloud1", "a041"}) EXPECT_EQ(WelcomeArt::extension(name), "webp");
    // A name that climbs out of the picture folder yields no location at all.
    EXPECT_EQ(WelcomeArt::url("../secret", "png"), std::nullopt);
}

TEST(WelcomeArtTest, EveryNameOfTheViewsHasAPictureAndOthersTheStandIn) {
    // This is a plain test without the fixture, so it has to create the application itself.
    testing::application();
    WelcomeArt art;
    EXPECT_EQ(art.limit(), 52);
    std::vector<std::string> names = {"logo", "guide", "green", "snow", "cloud1", "cloud2", "cloud3", "a000", "a781"};
    for (int i = 0; i <= 8; ++i) names.push_back("flower" + std::to_string(i));
    for (const std::string& name : names) EXPECT_TRUE(WelcomeArt::load(name)) << name;
    EXPECT_EQ(WelcomeArt::load("flower9"), std::nullopt);
    EXPECT_EQ(WelcomeArt::load("a900"), std::nullopt);
    const QImage missing = art.image("no-such-picture");
    EXPECT_EQ(missing, WelcomeArt::fallback());
    EXPECT_EQ(art.image("no-such-picture"), WelcomeArt::fallback());
    EXPECT_EQ(WelcomeArt::load("logo")->size(), QSize(816, 204));
}

TEST(WelcomeArtTest, PresetPortraitNamesAreTheLooksKeys) {
    const SheepLook look(SheepLook::Wool::caramel, scene::FlowerKind::clover, false);
    // The key is the letter a followed by the digits for wool, flower and scarf: caramel is 6,
    // clover 8 and no scarf 0. The default look is a041.
    ASSERT_EQ(look.portrait(), "a680");
    EXPECT_EQ(WelcomeArtwork::lookOf("a680"), look);
    EXPECT_EQ(WelcomeArtwork::lookOf("a041"), SheepLook());
    // These fail in turn for being empty, too short, having the wrong letter, a scarf digit above
    // 1, a flower digit above 8, and one character too many.
    for (const char* bad : {"", "a04", "b041", "a042", "a091", "a8410"}) EXPECT_EQ(WelcomeArtwork::lookOf(bad), std::nullopt) << bad;
}

// A renderer whose answers the test hands out, in any order.
struct HeldRenderer {
    std::vector<std::pair<SheepLook, OutfitPortrait::Completion>> asked;
    OutfitPortrait::Renderer renderer() {
        // The stop token is ignored on purpose of the setup: even a superseded request can still
        // be answered, so the portrait itself must turn stale answers away. The lambda keeps a
        // pointer to this holder, which must outlive its use.
        return [this](const SheepLook& look, std::stop_token, OutfitPortrait::Completion done) {
            asked.emplace_back(look, std::move(done));
        };
    }
};

QImage solid(QColor color) {
    // Size and format are fixed so that two images of the same colour compare equal.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class OutfitPortraitTest : public testing::WelcomeTest {};

TEST_F(OutfitPortraitTest, ACustomLookShowsItsPresetUntilItsOwnPortraitArrives) {
    WelcomeArt art;
    HeldRenderer held;
    OutfitPortrait portrait(art, held.renderer());
    int changes = 0;
    portrait.onChange = [&] { ++changes; };

    SheepLook custom;
    custom.dyeWool(0x123456);
    portrait.setLook(custom);
    ASSERT_EQ(held.asked.size(), 1u);
    EXPECT_EQ(portrait.picture(), art.image(custom.portrait()));

    held.asked[0].second(solid(Qt::red));
    loop.runPending();
    EXPECT_EQ(portrait.picture(), solid(Qt::red));

    // A newer custom look keeps the old portrait until its own comes; an answer for the older look is dropped.
    SheepLook other;
    other.dyeWool(0x654321);
    portrait.setLook(other);
    SheepLook third;
    third.dyeWool(0x222222);
    portrait.setLook(third);
    ASSERT_EQ(held.asked.size(), 3u);
    EXPECT_EQ(portrait.picture(), solid(Qt::red));
    // Request 1 was for the look that the third one replaced, so green must never show.
    held.asked[1].second(solid(Qt::green));
    loop.runPending();
    EXPECT_EQ(portrait.picture(), solid(Qt::red));
    held.asked[2].second(solid(Qt::blue));
    loop.runPending();
    EXPECT_EQ(portrait.picture(), solid(Qt::blue));

    // Back to a preset: its stored picture at once.
    portrait.setLook(SheepLook());
    EXPECT_EQ(portrait.picture(), art.image("a041"));
    EXPECT_GT(changes, 0);
}

TEST_F(OutfitPortraitTest, WithoutARendererACustomLookIsPaintedAtOnce) {
    WelcomeArt art;
    OutfitPortrait portrait(art, {});
    SheepLook custom;
    custom.dyeScarf(0x00FF00);
    portrait.setLook(custom);
    EXPECT_TRUE(portrait.hasRendered());
    EXPECT_EQ(portrait.picture(), WelcomeArtwork::sheep(custom));

    // A renderer that gives nothing back ends the same way.
    HeldRenderer held;
    OutfitPortrait failing(art, held.renderer());
    failing.setLook(custom);
    // An empty answer means the rendering failed, and the portrait falls back to the painted
    // sheep.
    held.asked[0].second(std::nullopt);
    loop.runPending();
    EXPECT_EQ(failing.picture(), WelcomeArtwork::sheep(custom));
}

TEST_F(OutfitPortraitTest, AnAnswerAfterThePortraitIsGoneIsDropped) {
    WelcomeArt art;
    HeldRenderer held;
    {
        // The inner scope destroys the portrait while its completion is still held. There is
        // nothing left to compare afterwards; the test passes if answering touches no dead object.
        OutfitPortrait portrait(art, held.renderer());
        SheepLook custom;
        custom.dyeWool(0x123456);
        portrait.setLook(custom);
    }
    held.asked[0].second(solid(Qt::red));
    loop.runPending();
}

} // namespace
} // namespace fernlow::app
