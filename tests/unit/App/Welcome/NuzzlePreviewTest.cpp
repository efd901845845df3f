/*
 * Checks the size rule of the nuzzle preview window, then launches its delegate and drives the
 * window through button clicks and a key press. The inputs go through the preview's widgets, and
 * the results are read back from the flow and the meadow scene behind them. The steps of the
 * second test build on one another, so their order matters.
 */
#include "unit/App/Welcome/WelcomeTestSupport.h"

#include "App/Welcome/NuzzlePreviewDelegate.h"
#include "App/Welcome/WelcomeMeadow.h"
#include "Scene/Pasture/Simulation.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace fernlow::app {
namespace {

TEST(NuzzlePreviewTest, TheWindowKeepsTheDemosProportionsAboveItsBar) {
    EXPECT_EQ(NuzzlePreview::windowSize(QRect(0, 0, 1440, 875)), QSize(880, 687));
    // The height is 64 less than the screen's, 700 - 64 = 636, and the width shrinks with it. On
    // the 875 high screen 811 would be free, so the full 687 applies, as it does without a screen.
    EXPECT_EQ(NuzzlePreview::windowSize(QRect(0, 0, 1024, 700)), QSize(807, 636));
    EXPECT_EQ(NuzzlePreview::windowSize(QRect(0, 0, 800, 600)), QSize(662, 536));
    EXPECT_EQ(NuzzlePreview::windowSize(std::nullopt), QSize(880, 687));
}

class NuzzlePreviewDelegateTest : public testing::WelcomeTest {};

TEST_F(NuzzlePreviewDelegateTest, StagesThePairAndNuzzlesFromTheBarAndTheSpaceBar) {
    NuzzlePreviewDelegate delegate;
    int terminated = 0;
    delegate.terminate = [&] { ++terminated; };
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.window(), nullptr);
    WelcomeFlow& flow = *delegate.flow();
    EXPECT_TRUE(flow.pairPreview);
    EXPECT_EQ(flow.page(), WelcomeFlow::Page::friends);
    EXPECT_EQ(delegate.window()->windowTitle(), "Fernlow  ·  Nuzzle preview");
    EXPECT_EQ(delegate.window()->minimumSize(), delegate.window()->maximumSize()) << "not resizable";
    scene::Simulation& scene = delegate.preview()->meadow()->scene();
    EXPECT_TRUE(scene.nuzzleDemo());
    EXPECT_FALSE(scene.player("studio-ash")) << "the pair preview has only May";

    delegate.preview()->nuzzleButton()->click();
    EXPECT_EQ(flow.rehearsal(), 1);
    EXPECT_FALSE(flow.reply());
    delegate.preview()->replyButton()->click();
    EXPECT_TRUE(flow.reply());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(delegate.preview(), &space);
    // The nuzzle was rehearsal 1 and the reply 2, so the space bar makes 3 and clears the reply
    // flag again.
    EXPECT_EQ(flow.rehearsal(), 3);
    EXPECT_FALSE(flow.reply());

    EXPECT_TRUE(delegate.preview()->weatherButton(0)->isChecked());
    delegate.preview()->weatherButton(1)->click();
    EXPECT_TRUE(flow.snow());
    EXPECT_EQ(scene.theme.id, "first-snow");
    EXPECT_TRUE(delegate.preview()->weatherButton(1)->isChecked());

    delegate.window()->close();
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(flow.active());
}

} // namespace
} // namespace fernlow::app
