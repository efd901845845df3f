/*
 * Runs the whole welcome window on the offscreen platform and checks that keys, buttons, dots and
 * stage controls lead to the right page, text and callbacks. Input enters through the widgets or
 * the flow, the flow holds the state, and the views are then read to see that they followed.
 * Finishing and closing are reported through two callbacks that the fixture counts. Timers run on
 * the fixture's manual loop, so the animation test advances time itself.
 */
#include "unit/App/Welcome/WelcomeTestSupport.h"

#include "App/Welcome/Wardrobe.h"
#include "App/Welcome/WelcomeStage.h"
#include "App/Welcome/WelcomeStory.h"
#include "App/Welcome/WelcomeView.h"
#include "App/Welcome/WelcomeWindow.h"

#include <QKeyEvent>

namespace fernlow::app {
namespace {

using Page = WelcomeFlow::Page;
using scene::SheepLook;
using scene::Theme;

class WelcomeWindowTest : public testing::WelcomeTest {
protected:
    // Builds and shows a window whose callbacks count into the fixture. The window is returned to
    // the test, which destroys it before the counters and the palette go.
    std::unique_ptr<WelcomeWindow> make(bool dressOnly, const Theme& theme = Theme::golden()) {
        auto window = std::make_unique<WelcomeWindow>(nullptr, SheepLook(), theme, dressOnly, &palette);
        window->onFinish = [this](const WelcomeFlow&) { ++finished; };
        window->onClose = [this] { ++closed; };
        window->show();
        return window;
    }
    // Sends the key straight to the view, so it works without keyboard focus and has been handled
    // when the call returns.
    static void key(WelcomeWindow& window, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window.view(), &press);
    }
    // Objects given to deleteLater normally wait for a running event loop. None runs here, so
    // their deletion is carried out by hand.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    int finished = 0;
    int closed = 0;
};

TEST_F(WelcomeWindowTest, TheWindowFitsTheScreenWithoutGrowing) {
    EXPECT_EQ(WelcomeWindow::contentSize(QRect(0, 0, 1440, 900)), QSize(560, 702));
    // The height leaves 24 free, 700 - 24 = 676, and the width follows in proportion: 560 * 676 /
    // 702 is about 539. A larger screen does not enlarge the window.
    EXPECT_EQ(WelcomeWindow::contentSize(QRect(0, 0, 1280, 700)), QSize(539, 676));
    EXPECT_EQ(WelcomeWindow::contentSize(std::nullopt), QSize(560, 702));
}

TEST_F(WelcomeWindowTest, TheArrowsAndReturnMoveThroughThePages) {
    auto window = make(false);
    WelcomeFlow& flow = window->flow();
    EXPECT_EQ(window->window().windowTitle(), "Welcome to Fernlow");
    // Asks whether the button would show inside its window, so the answer does not depend on the
    // window itself being on screen.
    EXPECT_FALSE(window->view().backButton()->isVisibleTo(&window->window()));
    key(*window, Qt::Key_Left);
    EXPECT_EQ(flow.page(), Page::cloud);
    key(*window, Qt::Key_Return);
    EXPECT_EQ(flow.page(), Page::weather);
    EXPECT_TRUE(window->view().backButton()->isVisibleTo(&window->window()));
    key(*window, Qt::Key_Left);
    EXPECT_EQ(flow.page(), Page::cloud);
    key(*window, Qt::Key_Right);
    key(*window, Qt::Key_Right);
    EXPECT_EQ(flow.page(), Page::friends);
    EXPECT_EQ(window->view().primaryButton()->text(), "Invite a friend");
    key(*window, Qt::Key_Right);
    EXPECT_EQ(flow.page(), Page::dress);
    // The right arrow stops at the last page. It never finishes the welcome, which is why the
    // counter below is still 0.
    key(*window, Qt::Key_Right);
    EXPECT_EQ(flow.page(), Page::dress);
    EXPECT_EQ(window->view().primaryButton()->text(), "Enter the meadow");
    EXPECT_EQ(finished, 0);
    window->view().dot(1)->click();
    EXPECT_EQ(flow.page(), Page::weather);
}

TEST_F(WelcomeWindowTest, InvitingFromTheFriendsPageFinishesAtOnceAndPlayingSoloGoesToDressing) {
    auto window = make(false);
    window->flow().setPage(Page::friends);
    window->view().soloButton()->click();
    EXPECT_EQ(window->flow().page(), Page::dress);
    EXPECT_FALSE(window->flow().inviteAfterWelcome());

    window->flow().setPage(Page::friends);
    window->view().primaryButton()->click();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(window->flow().inviteAfterWelcome());
    // Inviting reports the finish and sets the flag but does not turn the page.
    EXPECT_EQ(window->flow().page(), Page::friends);
    EXPECT_TRUE(window->window().isVisible()) << "the application closes the window";
}

TEST_F(WelcomeWindowTest, ADressOnlyWindowOffersOnlyTheWardrobeAndSaving) {
    auto window = make(true);
    settle();
    EXPECT_EQ(window->window().windowTitle(), "Make this sheep yours");
    EXPECT_EQ(window->view().primaryButton()->text(), "Save outfit");
    EXPECT_FALSE(window->view().backButton()->isVisibleTo(&window->window()));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(window->view().dot(i)->isVisibleTo(&window->window()));
    EXPECT_NE(dynamic_cast<Wardrobe*>(window->view().body()), nullptr);
    // With a single page the arrows have nowhere to go, while Return acts as the save button.
    key(*window, Qt::Key_Right);
    key(*window, Qt::Key_Left);
    EXPECT_EQ(window->flow().page(), Page::dress);
    key(*window, Qt::Key_Return);
    EXPECT_EQ(finished, 1);
}

TEST_F(WelcomeWindowTest, ClosingWithThePanelOpenClosesItAndTellsOnce) {
    auto window = make(true);
    window->flow().openPalette(WelcomeFlow::Fabric::wool);
    ASSERT_TRUE(palette.visible);
    window->close();
    EXPECT_FALSE(palette.visible);
    EXPECT_FALSE(window->flow().editing());
    EXPECT_FALSE(window->flow().active());
    // Closing the window also closes the panel, whose own close callback runs on the way. Neither
    // may cause a second report.
    EXPECT_EQ(closed, 1);
}

TEST_F(WelcomeWindowTest, TheStoryFollowsTheDemoMeadow) {
    auto window = make(false);
    auto* story = dynamic_cast<WelcomeStory*>(window->view().body());
    ASSERT_NE(story, nullptr);
    ASSERT_NE(story->wordmark(), nullptr);
    EXPECT_EQ(story->wordmark()->markWidth(), 272);
    // The lines are worked out from the flow's state on each call, so the test can change the flow
    // and read them again at once. Index 1 is the sentence that varies with the demo.
    EXPECT_EQ(WelcomeStory::lines(window->flow())[1], "Pull a cloud down and see what happens.");
    window->flow().setLanded(true);
    EXPECT_EQ(WelcomeStory::lines(window->flow())[1], "Your cloud landed and turned into a sheep.");
    window->flow().setPage(Page::friends);
    EXPECT_EQ(WelcomeStory::lines(window->flow())[1], "Click May or Ash to give them a nuzzle.");
    window->flow().setGreeted(2);
    EXPECT_EQ(WelcomeStory::lines(window->flow())[1], "Your sheep is going to nuzzle Ash.");
}

TEST_F(WelcomeWindowTest, TheStageOffersSkippingTheWeatherAndTheScarf) {
    auto window = make(false, Theme::meadowDusk());
    WelcomeStage& stage = *window->view().stage();
    WelcomeFlow& flow = window->flow();
    EXPECT_EQ(stage.topButton()->text(), "Skip intro");
    EXPECT_FALSE(stage.wordmark()->isVisibleTo(&stage));
    EXPECT_NE(stage.meadow(), nullptr);

    flow.setPage(Page::weather);
    EXPECT_TRUE(stage.wordmark()->isVisibleTo(&stage));
    EXPECT_TRUE(stage.weatherButton(1)->isChecked()) << "the weather page shows snow before any choice";
    stage.weatherButton(0)->click();
    ASSERT_TRUE(flow.choice());
    // Clear weather combined with the dusk theme gives meadow-dusk, where a fixed daytime theme
    // would have lost the hour.
    EXPECT_EQ(flow.choice()->id, "meadow-dusk") << "the time of day stays that of the theme in use";
    EXPECT_TRUE(stage.weatherButton(0)->isChecked());

    stage.topButton()->click();
    // Turning the page replaces the body and drops the stage's meadow; pending deletions are
    // carried out before the new widgets are examined.
    settle();
    EXPECT_EQ(flow.page(), Page::dress);
    EXPECT_EQ(stage.meadow(), nullptr);
    EXPECT_NE(dynamic_cast<Wardrobe*>(window->view().body()), nullptr);
    EXPECT_EQ(stage.topButton()->text(), "Shuffle");

    // Shuffling closes the panel; the scarf switch closes it only when the scarf is being coloured.
    flow.openPalette(WelcomeFlow::Fabric::wool);
    const SheepLook before = flow.look();
    stage.topButton()->click();
    EXPECT_FALSE(palette.visible);
    EXPECT_NE(flow.look(), before);
    // Puts the scarf on whatever the shuffle produced, so that the next switch click is certain to
    // take it off.
    flow.changeLook([](SheepLook& look) { look.scarf = true; });
    flow.openPalette(WelcomeFlow::Fabric::wool);
    stage.scarfSwitch()->click();
    EXPECT_FALSE(flow.look().scarf);
    EXPECT_TRUE(palette.visible);
    // Opening the panel for a scarf that is off does not put it on. The click that follows does,
    // and it closes the panel because the scarf is the fabric being edited.
    flow.openPalette(WelcomeFlow::Fabric::scarf);
    stage.scarfSwitch()->click();
    EXPECT_TRUE(flow.look().scarf);
    EXPECT_FALSE(palette.visible);
}

TEST_F(WelcomeWindowTest, OnlyTheDressedSheepTakesAClickAndHopsWhileTheStageRuns) {
    auto window = make(true);
    WelcomeStage& stage = *window->view().stage();
    // With x 276, y 322 and w 166 the target is 1.16 w by 1.26 w, and its centre lies 0.57 w above
    // the ground point: 322 - 94.62 = 227.38.
    const QRectF target = WelcomeStage::target(stage.mySheep());
    EXPECT_NEAR(target.center().x(), 276, 1e-9);
    EXPECT_NEAR(target.center().y(), 227.38, 1e-9);
    EXPECT_NEAR(target.width(), 192.56, 1e-9);
    EXPECT_NEAR(target.height(), 209.16, 1e-9);
    // Two points in from the corner is inside the rectangle and still misses, so the rectangle
    // bounds the clickable shape but is not the shape itself.
    EXPECT_FALSE(stage.clickAt(target.topLeft() + QPointF(2, 2)));
    EXPECT_TRUE(stage.taps().empty());
    EXPECT_TRUE(stage.clickAt(target.center()));
    EXPECT_EQ(stage.taps().size(), 1u);
    EXPECT_EQ(stage.sheepTarget()->accessibleName(), "My sheep");
    // The page is already the dressing page, so this is no change and the recorded tap survives
    // it.
    window->flow().setPage(Page::dress);
    window->flow().changeLook([](SheepLook& look) { look.shuffle(); });
    EXPECT_EQ(stage.taps().size(), 1u) << "only a page change forgets the taps";

    // The clock runs only while the window is active and motion is not reduced.
    window->flow().setActive(true);
    stage.sync();
    EXPECT_TRUE(stage.animating());
    motion.set(true);
    scene::Motion::setSource(&motion);
    // This is virtual time, so the second passes without waiting. It gives the periodic check of
    // the setting a chance to run.
    loop.advance(1);
    EXPECT_FALSE(stage.animating()) << "the views notice the setting within a second";
    // Stopping also sets the clock back to 0, so reduced motion shows the stage at its starting
    // moment and not frozen halfway.
    EXPECT_EQ(stage.clock(), 0);
}

} // namespace
} // namespace fernlow::app
