/*
 * Drives the panel's state and the widgets over it with scripted platform services and a loop
 * whose time moves by hand. A GalleryWorld owns the settings, the controller and the panel; a test
 * changes the panel or clicks a widget, then looks at the widgets, the panel or the list of
 * actions sent. Those actions are recorded and not carried out, so a test that needs their effect
 * changes the settings itself and calls refresh. The window's first size and the posters are
 * checked through static functions, without a world.
 */
#include "app/AppTestSupport.h"

#include "App/CircleMenu.h"
#include "App/ConnectionPage.h"
#include "App/DesktopSettings.h"
#include "App/GalleryPoster.h"
#include "App/MainWindow.h"
#include "App/MeadowGallery.h"
#include "App/PasturePanel.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Wallpaper/ScreenList.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

using Kind = PasturePanel::Action::Kind;
using scene::Theme;

// Reports an empty list and drops the change callback, so the controller never hears of a screen
// change.
class NoScreens : public wallpaper::ScreenList {
public:
    std::vector<wallpaper::ScreenInfo> screens() const override { return {}; }
    void setOnChange(std::function<void()>) override {}
};

// A controller on a desktop without screens, in window-only mode unless told otherwise, and a panel over it that
// records every action it sends.
struct GalleryWorld {
    // The manual loop becomes the main loop before the controller and the panel exist, so code
    // that asks for the main loop while they are built gets this one. Without an argument,
    // previewOnly stays false.
    explicit GalleryWorld(bool windowOnly = false) {
        platform::RunLoop::setMain(&loop);
        settings.setWelcomed(true);
        wallpaper::WallpaperController::Services services;
        // The services hold addresses of this struct's own members, which therefore have to
        // outlive the controller.
        services.loop = &loop;
        services.screens = &screens;
        services.system = &system;
        services.probe = &probe;
        services.usage = &usage;
        wallpaper::WallpaperController::Options options;
        options.previewOnly = windowOnly;
        controller = std::make_unique<wallpaper::WallpaperController>(settings, std::move(services), options);
        panel = std::make_unique<PasturePanel>(settings, *controller, circle);
        // The callback captures this, so the world has to stay where it was made. Its unique_ptr
        // members rule out copying.
        panel->perform = [this](const PasturePanel::Action& action) { sent.push_back(action); };
    }
    // This body runs before the members are destroyed, so the panel and the controller go away
    // with no main loop set.
    ~GalleryWorld() { platform::RunLoop::setMain(nullptr); }

    // Widgets need the application before anything else is made.
    QApplication& application = testing::application();
    // The order of these members matters. Settings and usage are built from the defaults and the
    // loop's clock above them, and destruction runs in reverse, so the panel goes before the
    // controller and both go before the services they use.
    platform::ManualRunLoop loop;
    platform::MemoryDefaults defaults;
    scene::Settings settings{defaults};
    scene::WallpaperUsage usage{defaults, loop.clock()};
    NoScreens screens;
    platform::ScriptedSystemEvents system;
    platform::ScriptedDesktopProbe probe;
    CircleMenu circle;
    std::unique_ptr<wallpaper::WallpaperController> controller;
    std::unique_ptr<PasturePanel> panel;
    std::vector<PasturePanel::Action> sent;
};

TEST(PasturePanelTest, TheArrowKeysStepToTheNeighboursOfTheSelectionAndWrap) {
    GalleryWorld world;
    const auto offered = Theme::offered();
    PasturePanel& panel = *world.panel;
    // With the first scene selected, the left neighbour wraps round to the last. The third scene
    // must have no key while the last has Left, so these checks need at least four offered scenes;
    // with three, both would be the same one.
    panel.select(offered.front());
    EXPECT_EQ(panel.shortcut(offered[1]), QKeySequence(Qt::Key_Right));
    EXPECT_EQ(panel.shortcut(offered.back()), QKeySequence(Qt::Key_Left));
    EXPECT_FALSE(panel.shortcut(offered[2]));
    EXPECT_FALSE(panel.shortcut(offered.front()));
    panel.select(offered.back());
    EXPECT_EQ(panel.shortcut(offered.front()), QKeySequence(Qt::Key_Right));
    panel.setWriting(true);
    EXPECT_FALSE(panel.shortcut(offered.front())) << "no keys while writing";
    panel.setWriting(false);
    // The night scene is not in the strip, so it has no neighbours and no arrow key leads
    // anywhere.
    panel.select(Theme::night());
    for (const Theme& theme : offered) EXPECT_FALSE(panel.shortcut(theme)) << "a scene outside the strip";
}

TEST(PasturePanelTest, AppliedNeedsTheDesktopToShowTheFinishedSelection) {
    GalleryWorld windowOnly(true);
    windowOnly.panel->select(windowOnly.controller->theme());
    EXPECT_FALSE(windowOnly.panel->applied()) << "only the window shows the meadow";
    EXPECT_EQ(windowOnly.panel->controlsTitle(), "Set as wallpaper");

    // Both worlds live to the end of the test, and this one's loop replaces the first one's as the
    // main loop.
    GalleryWorld desktop;
    desktop.panel->select(desktop.controller->theme());
    EXPECT_TRUE(desktop.panel->applied());
    EXPECT_EQ(desktop.panel->controlsTitle(), "Wallpaper set");
    // Selecting changes the panel alone. The controller keeps its theme, so the selection and the
    // desktop now differ.
    desktop.panel->select(Theme::noel());
    EXPECT_FALSE(desktop.panel->applied());
    EXPECT_EQ(desktop.panel->controlsTitle(), "Set as wallpaper");
}

TEST(PasturePanelTest, ClosingTheSettingsLeavesTheAccountAndConnectionAndObserversHearEveryChange) {
    GalleryWorld world;
    PasturePanel& panel = *world.panel;
    int heard = 0;
    panel.observers.push_back([&] { ++heard; });
    panel.setShowingSettings(true);
    panel.setShowingAccount(true);
    panel.setConnection(true);
    EXPECT_TRUE(panel.showingAccount());
    panel.setShowingSettings(false);
    EXPECT_FALSE(panel.showingAccount());
    EXPECT_FALSE(panel.connection());
    // The count so far is taken as a baseline, so the test does not depend on how many notices the
    // setters above gave.
    const int before = heard;
    panel.setWriting(false); // unchanged: nobody is told
    EXPECT_EQ(heard, before);
    panel.refresh();
    EXPECT_EQ(heard, before + 1) << "a refresh makes every view recompute";
    bool asked = false;
    // The assignment is also the return value: the callback notes that it was asked and answers
    // true in one step.
    panel.loginEnabled = [&] { return asked = true; };
    panel.refresh();
    EXPECT_FALSE(asked);
    // The login setting is queried only when refresh is passed true, and the answer ends up in
    // panel.login.
    panel.refresh(true);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(panel.login);
}

TEST(MainWindowTest, TheFirstSizeFollowsTheScreenAndThePreviewsShape) {
    // The heights with a screen agree with 94 hundredths of the screen's height: 0.94 × 875 =
    // 822.5, rounded to 823, and 0.94 × 430 = 404.2, rounded to 404.
    EXPECT_EQ(MainWindow::initialSize(std::nullopt, 1.6), QSize(720, 846));
    EXPECT_EQ(MainWindow::initialSize(QSize(1440, 875), 1.6), QSize(720, 823));
    // A small screen: the width limit of nine tenths wins over the lower clamp, the height over everything.
    EXPECT_EQ(MainWindow::initialSize(QSize(400, 430), 1.6), QSize(360, 404));
}

TEST(MeadowGalleryTest, ThePosterStandsInUntilTheSelectedSceneIsRenderedAndTheApplyButtonSendsApply) {
    GalleryWorld world(true);
    MeadowGallery gallery(*world.panel, nullptr);
    gallery.resize(720, 800);
    // The gallery has to be shown, because isVisible is false for every widget inside a hidden
    // window and the visibility checks would then prove nothing.
    gallery.show();
    PasturePanel& panel = *world.panel;
    StageArea& stage = gallery.stageArea();
    EXPECT_TRUE(stage.posterShown());
    // The test plays the renderer's part here by reporting the selected scene as drawn.
    panel.setRenderedTheme(panel.selection());
    EXPECT_FALSE(stage.posterShown());
    // Pending is set before the new selection, so there is no moment at which the button could
    // apply a scene still being prepared.
    panel.setPreviewPending(true);
    panel.select(Theme::noel());
    EXPECT_TRUE(stage.posterShown()) << "the new selection's poster covers the old scene while it prepares";
    EXPECT_FALSE(stage.applyButton().isEnabled());
    // The button follows the pending flag. Noel was never reported as rendered, yet the button
    // comes back.
    panel.setPreviewPending(false);
    EXPECT_TRUE(stage.applyButton().isEnabled());
    stage.applyButton().click();
    // Exactly one action also shows that the two state changes and the selection above sent none.
    ASSERT_EQ(world.sent.size(), 1u);
    EXPECT_EQ(world.sent[0].kind, Kind::apply);

    // Writing a note hides the controls and the toolbar and stills the strip.
    panel.setWriting(true);
    EXPECT_FALSE(stage.applyButton().isVisible());
    EXPECT_FALSE(gallery.strip().isEnabled());
    EXPECT_FALSE(gallery.settingsButton().isVisible());
    panel.setWriting(false);

    // A narrow window hides the word mark and makes the strip compact.
    gallery.resize(530, 800);
    EXPECT_FALSE(gallery.wordmark().isVisible());
    EXPECT_TRUE(gallery.strip().compact());
}

TEST(MeadowGalleryTest, AGreetingShowsOnceTheSceneIsThereAndLeavesAfterItsTime) {
    GalleryWorld world(true);
    MeadowGallery gallery(*world.panel, nullptr);
    gallery.show();
    PasturePanel& panel = *world.panel;
    panel.setGreeting(std::string("Welcome back"));
    EXPECT_FALSE(gallery.stageArea().greeting().isVisible()) << "not over a poster";
    // No loop time passes between setting the greeting and this call, so the greeting's time
    // starts at zero here.
    panel.setRenderedTheme(panel.selection());
    EXPECT_TRUE(gallery.stageArea().greeting().isVisible());
    // The second greeting arrives 0.1 s before the first one's time is up. Another 0.2 s brings
    // the total to 0.1 s past it, so the greeting is gone; a timer started afresh would still have
    // almost its whole time left.
    world.loop.advance(StageArea::greetingSeconds - 0.1);
    panel.setGreeting(std::string("Hello again"));
    world.loop.advance(0.2);
    EXPECT_FALSE(panel.greeting()) << "a second greeting keeps the first one's time";
}

TEST(DesktopSettingsTest, RowsSendTheirActionsAndDeferredOnesWaitForTheSheetToClose) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    PasturePanel& panel = *world.panel;
    panel.setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    // This reference is good only while the sheet is open. After the About click closes it, the
    // test asks the gallery for the sheet again.
    DesktopSettings& sheet = *gallery.settingsSheet();
    EXPECT_EQ(sheet.section(), DesktopSettings::Section::general);

    sheet.qualityButton(scene::Quality::smooth).click();
    ASSERT_FALSE(world.sent.empty());
    EXPECT_EQ(world.sent.back(), PasturePanel::Action::choose(scene::Quality::smooth));
    EXPECT_EQ(sheet.qualityCaption().text().toStdString(), "30 fps idle · 60 fps during play");
    // The click above was merely recorded, so the setting is changed by hand; the caption catches
    // up on refresh.
    world.settings.setQuality(scene::Quality::saver);
    panel.refresh();
    EXPECT_EQ(sheet.qualityCaption().text().toStdString(), "20 fps idle · 30 fps during play");

    sheet.interactionSwitch().click();
    EXPECT_EQ(world.sent.back().kind, Kind::interaction);
    EXPECT_TRUE(sheet.pauseRow().text().startsWith("Pause Wallpaper"));
    world.settings.setPaused(true);
    panel.refresh();
    EXPECT_TRUE(sheet.pauseRow().text().startsWith("Resume Wallpaper"));

    // Reset asks first; cancelling sends nothing.
    QString asked;
    // The hook answers in place of a dialog: it keeps the title it was given, and false means
    // cancel.
    sheet.confirm = [&](const QString& title, const QString&) {
        asked = title;
        return false;
    };
    const std::size_t before = world.sent.size();
    sheet.resetRow().click();
    EXPECT_EQ(asked.toStdString(), "New flock");
    EXPECT_EQ(world.sent.size(), before);
    sheet.confirm = [](const QString&, const QString&) { return true; };
    sheet.resetRow().click();
    EXPECT_EQ(world.sent.back().kind, Kind::reset);

    // About closes the sheet first and runs after it is gone.
    const std::size_t beforeAbout = world.sent.size();
    sheet.aboutButton().click();
    EXPECT_FALSE(panel.showingSettings());
    // The test runs no event loop after the click, so the deferred action must have been sent by
    // the time click returned.
    ASSERT_EQ(world.sent.size(), beforeAbout + 1);
    EXPECT_EQ(world.sent.back().kind, Kind::about);
    // The stored follow-up is empty once it has run, so closing the sheet another time cannot
    // repeat it.
    EXPECT_FALSE(panel.afterSettings);

    // A second opening starts on General again.
    panel.setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    EXPECT_EQ(gallery.settingsSheet()->section(), DesktopSettings::Section::general);
}

TEST(DesktopSettingsTest, TheConnectionRowOpensOneConnectionPageThatGoesWithTheSheet) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    PasturePanel& panel = *world.panel;
    panel.setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    // The row is found by its Qt object name, so renaming that object makes the test stop at the
    // next line.
    auto* row = gallery.settingsSheet()->findChild<QPushButton*>("connection");
    ASSERT_TRUE(row);
    row->click();
    // A QPointer turns null when its object is destroyed, which lets the test look at the page
    // after the sheet has gone.
    QPointer<ConnectionPage> page = gallery.settingsSheet()->connectionPage();
    ASSERT_TRUE(page);
    row->click();
    EXPECT_EQ(gallery.settingsSheet()->connectionPage(), page.data()) << "one page, however often asked";
    panel.setShowingSettings(false);
    // Objects released with deleteLater wait for an event loop, and none runs here, so the pending
    // deletions are delivered by hand for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
}

TEST(GalleryPosterTest, EveryOfferedSceneHasAPaintedPosterOfItsOwn) {
    // No GalleryWorld is made here, so the test has to create the application itself before
    // painting.
    testing::application();
    std::vector<QImage> posters;
    for (const Theme& theme : Theme::offered()) {
        QImage poster = GalleryPoster::image(theme, QSize(165, 100));
        ASSERT_EQ(poster.size(), QSize(165, 100));
        // Each poster is compared with all earlier ones, which covers every pair once.
        for (const QImage& other : posters) EXPECT_NE(poster, other) << theme.id;
        posters.push_back(poster);
    }
    // Snow lies white on the first-snow ground and not on the golden one.
    const QColor golden = GalleryPoster::paint(Theme::golden(), QSize(165, 100)).pixelColor(80, 95);
    const QColor snow = GalleryPoster::paint(Theme::firstSnow(), QSize(165, 100)).pixelColor(80, 95);
    // Lightness runs from 0 to 255; the margin of 40 keeps a slight difference in tint from
    // passing as snow.
    EXPECT_GT(snow.lightness(), golden.lightness() + 40);
}

} // namespace
} // namespace fernlow::app
