/*
 * Tests the state behind the welcome window without its views: page, weather choice, look,
 * rehearsals, the two demo meadows and the colour panel. Changes go in through the flow's setters,
 * and an observer records which field was announced. The fake palette stands at the other end,
 * receiving title, colour and position and sending picks back. Both outlive the flow, so the tests
 * can also check what it leaves behind.
 */
#include "unit/App/Welcome/WelcomeTestSupport.h"

#include "App/Welcome/WelcomeFlow.h"
#include "Scene/Pasture/Simulation.h"

#include <QWidget>

#include <vector>

namespace fernlow::app {
namespace {

using Field = WelcomeFlow::Field;
using Page = WelcomeFlow::Page;
using Fabric = WelcomeFlow::Fabric;
using scene::SheepLook;
using scene::Theme;

class WelcomeFlowTest : public testing::WelcomeTest {
protected:
    std::unique_ptr<WelcomeFlow> make(bool dressOnly = false, const Theme& theme = Theme::golden()) {
        // The observer is attached after construction, so notices from building the flow are not
        // recorded. The flow borrows the fixture's palette and does not own it.
        auto flow = std::make_unique<WelcomeFlow>(nullptr, SheepLook(), theme, dressOnly, &palette);
        flow->observe([this](Field field) { heard.push_back(field); });
        return flow;
    }
    // Counts the notices for one field since the list was last cleared, which lets a test tell one
    // notice from two.
    int count(Field field) const { return static_cast<int>(std::count(heard.begin(), heard.end(), field)); }

    std::vector<Field> heard;
};

TEST_F(WelcomeFlowTest, StartsOnTheFirstPageOrOnDressingAndMakesNoMeadowYet) {
    auto flow = make();
    EXPECT_EQ(flow->page(), Page::cloud);
    EXPECT_TRUE(flow->active());
    EXPECT_FALSE(flow->hasMeadow());
    EXPECT_FALSE(flow->hasFriendMeadow());
    EXPECT_EQ(make(true)->page(), Page::dress);
    EXPECT_EQ(WelcomeFlow::title(Page::cloud), "Fernlow");
    EXPECT_EQ(WelcomeFlow::title(Page::dress), "Make this sheep yours");
}

TEST_F(WelcomeFlowTest, SnowFollowsThePageTheChoiceAndTheThemeInUse) {
    struct Case {
        Page page;
        std::optional<Theme> choice;
        const Theme* initial;
        bool snow;
    };
    // The first page ignores even a snowy choice. The weather page shows snow until something is
    // chosen, and then the choice decides. On the friends and dressing pages a choice wins as
    // well, and without one the theme in use decides.
    const std::vector<Case> cases = {
        {Page::cloud, Theme::firstSnow(), &Theme::firstSnow(), false},
        {Page::weather, std::nullopt, &Theme::golden(), true},
        {Page::weather, Theme::golden(), &Theme::firstSnow(), false},
        {Page::friends, std::nullopt, &Theme::snowDusk(), true},
        {Page::dress, std::nullopt, &Theme::golden(), false},
        {Page::dress, Theme::noel(), &Theme::golden(), true},
    };
    for (const Case& c : cases) {
        auto flow = make(false, *c.initial);
        flow->setPage(c.page);
        flow->setChoice(c.choice);
        EXPECT_EQ(flow->snow(), c.snow) << static_cast<int>(c.page) << " " << c.initial->id;
    }
}

TEST_F(WelcomeFlowTest, TellsObserversOnlyOfChanges) {
    auto flow = make();
    // Each of these four calls writes the value that is already there, so none may be announced.
    flow->setPage(Page::cloud);
    flow->setActive(true);
    flow->setChoice(std::nullopt);
    flow->changeLook([](SheepLook&) {});
    EXPECT_TRUE(heard.empty());

    flow->changeLook([](SheepLook& look) {
        look.selectWool(SheepLook::Wool::sky);
        look.scarf = false;
    });
    EXPECT_EQ(count(Field::look), 1) << "one mutation, one notice";
    flow->setChoice(Theme::firstSnow());
    flow->setChoice(Theme::firstSnow());
    EXPECT_EQ(count(Field::choice), 1);

    // Every rehearsal is news, even with the same reply flag.
    flow->tryNuzzle(false);
    flow->tryNuzzle(false);
    EXPECT_EQ(flow->rehearsal(), 2);
    EXPECT_EQ(count(Field::rehearsal), 2);
    // The flag was false and stayed false, so it is not announced although the rehearsals are.
    EXPECT_EQ(count(Field::reply), 0);
    flow->tryNuzzle(true);
    EXPECT_EQ(count(Field::reply), 1);
    EXPECT_TRUE(flow->reply());
}

TEST_F(WelcomeFlowTest, TheFriendsMeadowWearsTheLookOfItsFirstReading) {
    auto flow = make();
    flow->changeLook([](SheepLook& look) { look.selectWool(SheepLook::Wool::lilac); });
    // The first call builds this meadow and gives it the look of that moment, here lilac. Later
    // calls return the same object, so the change to mist does not reach it.
    scene::Simulation& friends = flow->friendMeadow();
    EXPECT_TRUE(friends.nuzzleDemo());
    ASSERT_TRUE(friends.flock().localLook());
    EXPECT_EQ(friends.flock().localLook()->wool, SheepLook::Wool::lilac);
    flow->changeLook([](SheepLook& look) { look.selectWool(SheepLook::Wool::mist); });
    EXPECT_EQ(&flow->friendMeadow(), &friends);
    EXPECT_EQ(flow->friendMeadow().flock().localLook()->wool, SheepLook::Wool::lilac);
    // The two meadows are built independently: reading the friends' one has not made the other.
    EXPECT_FALSE(flow->hasMeadow());
    EXPECT_EQ(&flow->meadow(), &flow->meadow());
}

TEST_F(WelcomeFlowTest, ColourChannelsAreClampedAndRounded) {
    // 0.5 * 255 = 127.5 rounds up to 128 = 0x80.
    EXPECT_EQ(WelcomeFlow::rgb(0.5, 0, 1), 0x8000FFu);
    // 1.7 is cut to 1 and -0.2 to 0. Not-a-number counts as 0 as well; a plain clamp would let it
    // through to the integer conversion.
    EXPECT_EQ(WelcomeFlow::rgb(1.7, -0.2, std::nan("")), 0xFF0000u);
    EXPECT_EQ(WelcomeFlow::rgb(0.2, 0.4, 0.6), 0x336699u);
}

TEST_F(WelcomeFlowTest, ThePanelEditsOneFabricAtATimeAndPicksDyeTheLook) {
    auto flow = make(true);
    flow->openPalette(Fabric::scarf);
    EXPECT_EQ(flow->editing(), Fabric::scarf);
    EXPECT_EQ(palette.title, "Scarf");
    // The panel starts with the scarf's present colour, 0xFFCB5B, given as fractions of 255.
    EXPECT_DOUBLE_EQ(palette.red, 0xFF / 255.0);
    EXPECT_DOUBLE_EQ(palette.green, 0xCB / 255.0);
    // The fake counts colours set while a pick callback is installed. Zero shows that the flow
    // removes the callback first; otherwise loading a colour could come back as a pick by the
    // user.
    EXPECT_EQ(palette.picksWhileSetting, 0);
    ASSERT_TRUE(palette.willClose);

    // Switching fabrics while open: retitled, recoloured, and told once.
    heard.clear();
    flow->openPalette(Fabric::wool);
    EXPECT_EQ(palette.title, "Wool");
    EXPECT_DOUBLE_EQ(palette.red, 1.0);
    EXPECT_DOUBLE_EQ(palette.blue, 0xE9 / 255.0);
    // The change goes straight from scarf to wool, with no notice of an empty state in between.
    EXPECT_EQ(count(Field::editing), 1);
    EXPECT_EQ(palette.picksWhileSetting, 0);

    // The wool's own colour changes nothing; another becomes a custom wool.
    palette.pick(1.0, 0xF9 / 255.0, 0xE9 / 255.0);
    // The pick equals the default wool, 0xFFF9E9, so the preset is kept and no custom colour is
    // stored.
    EXPECT_EQ(count(Field::look), 0);
    palette.pick(0.2, 0.4, 0.6);
    EXPECT_EQ(flow->look().woolRGB, 0x336699u);
    EXPECT_EQ(count(Field::look), 1);

    // The scarf's own colour while the scarf is off puts it on.
    flow->changeLook([](SheepLook& look) { look.scarf = false; });
    flow->openPalette(Fabric::scarf);
    // The same colour would be no change for a worn scarf, but here the pick must still count,
    // because it puts the scarf on.
    palette.pick(1.0, 0xCB / 255.0, 0x5B / 255.0);
    EXPECT_TRUE(flow->look().scarf);
    EXPECT_EQ(flow->look().scarfColor(), 0xFFCB5Bu);

    flow->closePalette();
    EXPECT_FALSE(flow->editing());
    EXPECT_FALSE(palette.action);
    EXPECT_FALSE(palette.willClose);
}

TEST_F(WelcomeFlowTest, LeavingTheDressingPageClosesThePanelAndPicksElsewhereAreIgnored) {
    auto flow = make();
    flow->setPage(Page::dress);
    flow->openPalette(Fabric::wool);
    flow->setPage(Page::friends);
    EXPECT_FALSE(palette.visible);
    EXPECT_FALSE(flow->editing());

    // A panel opened away from the dressing page takes no picks.
    flow->openPalette(Fabric::wool);
    // A copy is needed, since the flow's own look is what a wrongly accepted pick would alter.
    const SheepLook before = flow->look();
    palette.pick(0.1, 0.2, 0.3);
    EXPECT_EQ(flow->look(), before);
}

TEST_F(WelcomeFlowTest, APanelStillHeldAfterItsFlowIsGoneIsLeftAlone) {
    {
        auto flow = make(true);
        flow->openPalette(Fabric::wool);
    }
    // The flow's destructor has to take both callbacks back, because they would otherwise lead
    // into a destroyed flow. Closing the panel then calls nothing.
    EXPECT_FALSE(palette.action);
    EXPECT_FALSE(palette.willClose);
    palette.close();
}

TEST_F(WelcomeFlowTest, ThePanelOpensBesideTheWindowOnlyWhenItIsNotShowing) {
    struct Case {
        QRect window;
        int x;
    };
    const QRect visible(0, 25, 1440, 875);
    // The panel is 240 wide with a gap of 12. In the first case 400 + 560 + 12 = 972 and the panel
    // ends at 1212, within 1440. In the second it would end at 1672, so it goes to 860 - 240 - 12
    // = 608. In the third the left side gives -152, which is raised to 0.
    const std::vector<Case> cases = {
        {QRect(400, 100, 560, 702), 972},  // room on the right
        {QRect(860, 100, 560, 702), 608},  // against the right edge: to the left
        {QRect(100, 100, 1300, 702), 0},   // no room either side: pushed to the screen's left edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WelcomeFlow::palettePlace(visible, c.window, 240), QPoint(c.x, c.window.y())) << c.window.x();
    }

    QWidget window;
    window.setGeometry(100, 100, 560, 702);
    window.show();
    auto flow = make(true);
    flow->window = &window;
    flow->openPalette(Fabric::wool);
    EXPECT_EQ(palette.moves, 1);
    flow->openPalette(Fabric::scarf);
    EXPECT_EQ(palette.moves, 1) << "an open panel keeps its place";
}

} // namespace
} // namespace fernlow::app
