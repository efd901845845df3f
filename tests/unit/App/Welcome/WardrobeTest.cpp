/*
 * Clicks the wardrobe's wool, scarf and flower choices and compares the checked buttons, the
 * summary text and the look held by the flow. Custom colours come in through the fake palette,
 * which hands a pick to the flow; the wardrobe then has to show the result without being told
 * directly.
 */
#include "unit/App/Welcome/WelcomeTestSupport.h"

#include "App/Welcome/Wardrobe.h"

namespace fernlow::app {
namespace {

using scene::FlowerKind;
using scene::SheepLook;
using Fabric = WelcomeFlow::Fabric;

class WardrobeTest : public testing::WelcomeTest {
protected:
    // The base constructor has already made the application, which a widget member needs. The flow
    // is declared before the wardrobe because the wardrobe is built on it, and so it is also
    // destroyed after it.
    WardrobeTest() : flow(nullptr, SheepLook(), scene::Theme::golden(), true, &palette), wardrobe(flow) {
        wardrobe.resize(540, 188);
    }
    // Gives the index of the checked preset swatch, -1 for none and -2 when several are checked,
    // so one comparison also proves that the selection is exclusive. Button 8, the custom colour,
    // is left out and tested separately.
    int checkedWool() const {
        int found = -1, count = 0;
        for (int i = 0; i < 8; ++i) {
            if (wardrobe.woolChoice(i)->isChecked()) {
                found = i;
                ++count;
            }
        }
        return count > 1 ? -2 : found;
    }

    WelcomeFlow flow;
    Wardrobe wardrobe;
};

TEST_F(WardrobeTest, OneWoolSwatchIsSelectedUntilACustomColourTakesOver) {
    EXPECT_EQ(checkedWool(), 0);
    EXPECT_FALSE(wardrobe.woolChoice(8)->isChecked());
    EXPECT_EQ(wardrobe.woolChoice(8)->accessibleDescription(), "");
    EXPECT_EQ(wardrobe.woolChoice(8)->toolTip(), "Wool · Custom color");

    flow.openPalette(Fabric::wool);
    palette.pick(0.2, 0.4, 0.6);
    EXPECT_EQ(checkedWool(), -1);
    EXPECT_TRUE(wardrobe.woolChoice(8)->isChecked());
    // The channels become bytes: 0.2 * 255 = 51 = 0x33, 0.4 gives 0x66 and 0.6 gives 0x99.
    EXPECT_EQ(wardrobe.woolChoice(8)->accessibleDescription(), "#336699");

    // A swatch clears the custom colour and closes the panel.
    wardrobe.woolChoice(5)->click();
    EXPECT_EQ(checkedWool(), 5);
    EXPECT_FALSE(flow.look().woolRGB);
    EXPECT_FALSE(flow.editing());
    EXPECT_FALSE(palette.visible);
}

TEST_F(WardrobeTest, ScarfChoicesPutTheScarfOnAndOnlyShowWhileItIsWorn) {
    flow.changeLook([](SheepLook& look) { look.scarf = false; });
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(wardrobe.scarfChoice(i)->isChecked()) << i;
    EXPECT_EQ(wardrobe.summaryText(), "Cloud · Orange daisy");

    wardrobe.scarfChoice(0)->click();
    EXPECT_TRUE(flow.look().scarf);
    EXPECT_TRUE(wardrobe.scarfChoice(0)->isChecked());

    // Pink is kept as a custom colour, yet shows as its own swatch and not on the palette button.
    wardrobe.scarfChoice(2)->click();
    EXPECT_EQ(flow.look().scarfRGB, 0xF18AA9u);
    EXPECT_TRUE(wardrobe.scarfChoice(2)->isChecked());
    EXPECT_FALSE(wardrobe.scarfChoice(8)->isChecked());
    EXPECT_EQ(wardrobe.scarfChoice(8)->accessibleDescription(), "");
    EXPECT_EQ(Wardrobe::paletteColor(Fabric::scarf, flow.look()), std::nullopt);

    // A scarf colour of the user's own shows on the palette button, but not while the scarf is off.
    flow.openPalette(Fabric::scarf);
    palette.pick(0.2, 0.4, 0.6);
    EXPECT_TRUE(wardrobe.scarfChoice(8)->isChecked());
    flow.changeLook([](SheepLook& look) { look.scarf = false; });
    EXPECT_FALSE(wardrobe.scarfChoice(8)->isChecked());
    // Taking the scarf off unchecks the button but keeps the colour in the look, so the
    // description still names it.
    EXPECT_EQ(wardrobe.scarfChoice(8)->accessibleDescription(), "#336699");
}

TEST_F(WardrobeTest, FlowersStartWithNoneAndLeaveThePanelOpen) {
    EXPECT_EQ(wardrobe.flowerChoice(0)->toolTip(), "No flower");
    EXPECT_TRUE(wardrobe.flowerChoice(4)->isChecked()) << "the orange daisy is the default";
    flow.openPalette(Fabric::wool);
    wardrobe.flowerChoice(0)->click();
    EXPECT_FALSE(flow.look().flower);
    EXPECT_TRUE(wardrobe.flowerChoice(0)->isChecked());
    // Unlike a wool swatch, a flower leaves the panel on the fabric it was editing.
    EXPECT_EQ(flow.editing(), Fabric::wool);
    wardrobe.flowerChoice(8)->click();
    EXPECT_EQ(flow.look().flower, FlowerKind::clover);
}

TEST_F(WardrobeTest, TheSummaryNamesWoolScarfAndFlower) {
    EXPECT_EQ(Wardrobe::summary(SheepLook(SheepLook::Wool::ivory, std::nullopt, true)), "Cloud · Gold · No flower");
    // A custom wool wins over the named one, so sky is not mentioned, and a scarf that is off
    // drops out of the text. The next case shows that hex colours keep their leading zeros.
    EXPECT_EQ(Wardrobe::summary(SheepLook(SheepLook::Wool::sky, FlowerKind::clover, false, 0xABCDEFu)),
              "#ABCDEF · Four-leaf clover");
    EXPECT_EQ(Wardrobe::summary(SheepLook(SheepLook::Wool::sage, FlowerKind::redTulip, true, std::nullopt, 0x0000FFu)),
              "Sage · #0000FF · Red tulip");
}

} // namespace
} // namespace fernlow::app
