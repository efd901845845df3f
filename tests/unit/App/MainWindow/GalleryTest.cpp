#include "unit/App/AppTestSupport.h"
#include "unit/App/MainWindow/PanelWorld.h"

#include "App/Circle/CircleMenu.h"
#include "App/Circle/ConnectionPage.h"
#include "App/MainWindow/DesktopSettings.h"
#include "App/Shell/AppDelegate.h"
#include "App/Art/GalleryPoster.h"
#include "Render/Gpu/ResourceBundle.h"
#include "App/MainWindow/MainWindow.h"
#include "App/Widgets/MeadowClose.h"
#include "App/MainWindow/MeadowGallery.h"
#include "App/Widgets/MeadowStyle.h"
#include "App/PanelModel/PasturePanel.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <QLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fernlow::app {
namespace {

using Kind = PasturePanel::Action::Kind;
using scene::Theme;

// The panel world whose panel records every action it sends.
struct GalleryWorld : testing::PanelWorld {
    explicit GalleryWorld(bool windowOnly = false) : PanelWorld(windowOnly) {
        panel->perform = [this](const PasturePanel::Action& action) { sent.push_back(action); };
    }

    std::vector<PasturePanel::Action> sent;
};

TEST(PasturePanelTest, TheArrowKeysStepToTheNeighboursOfTheSelectionAndWrap) {
    GalleryWorld world;
    const auto offered = Theme::offered();
    PasturePanel& panel = *world.panel;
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
    panel.select(Theme::night());
    for (const Theme& theme : offered) EXPECT_FALSE(panel.shortcut(theme)) << "a scene outside the strip";
}

TEST(PasturePanelTest, AppliedNeedsTheDesktopToShowTheFinishedSelection) {
    GalleryWorld windowOnly(true);
    windowOnly.panel->select(windowOnly.controller->theme());
    EXPECT_FALSE(windowOnly.panel->applied()) << "only the window shows the meadow";
    EXPECT_EQ(windowOnly.panel->controlsTitle(), "Set as wallpaper");

    GalleryWorld desktop;
    desktop.panel->select(desktop.controller->theme());
    EXPECT_TRUE(desktop.panel->applied());
    EXPECT_EQ(desktop.panel->controlsTitle(), "Wallpaper set");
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
    const int before = heard;
    panel.setWriting(false); // unchanged: nobody is told
    EXPECT_EQ(heard, before);
    panel.refresh();
    EXPECT_EQ(heard, before + 1) << "a refresh makes every view recompute";
    bool asked = false;
    panel.loginEnabled = [&] { return asked = true; };
    panel.refresh();
    EXPECT_FALSE(asked);
    panel.refresh(true);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(panel.login);
}

TEST(MainWindowTest, TheFirstSizeFollowsTheScreenAndThePreviewsShape) {
    EXPECT_EQ(MainWindow::initialSize(std::nullopt, 1.6), QSize(720, 846));
    EXPECT_EQ(MainWindow::initialSize(QSize(1440, 875), 1.6), QSize(720, 823));
    // A small screen: the width limit of nine tenths wins over the lower clamp, the height over everything.
    EXPECT_EQ(MainWindow::initialSize(QSize(400, 430), 1.6), QSize(360, 404));
}

TEST(MainWindowTest, TheResizeRuleKeepsThePreviewAndTheStripInView) {
    struct Case {
        QSize proposed;
        std::optional<int> screen;
        QSize allowed;
    };
    const Case cases[] = {
        {{720, 500}, 1000, {720, 605}},
        {{300, 400}, 1000, {400, 440}},   // the width's lower bound; the height's 440 floor over the need of 366
        {{1000, 500}, 1000, {820, 680}},  // the upper bound, and the height the preview needs at that width
        {{720, 900}, 1000, {720, 900}},   // taller than needed is the user's choice
        {{720, 500}, 430, {720, 430}},    // the screen's limit wins over every lower bound
        {{720, 500}, std::nullopt, {720, 605}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainWindow::allowedSize(c.proposed, c.screen, 5, 1.6), c.allowed)
            << c.proposed.width() << "x" << c.proposed.height();
    }
}

// Coming forward as the active window reads the login item again and runs the delegate's focus work, as well as
// letting the preview run.
TEST(MainWindowTest, BecomingTheActiveWindowRefreshesTheLoginAndRunsOnFocus) {
    GalleryWorld world;
    MainWindow window(*world.controller, world.settings, world.circle);
    window.isForeground = [] { return true; };
    window.isExposed = [] { return true; };
    int loginReads = 0;
    int focused = 0;
    window.panel().loginEnabled = [&] {
        ++loginReads;
        return false;
    };
    window.onFocus = [&] { ++focused; };
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.window().isActiveWindow()) << "the test platform activates the window it shows";
    const int readsBefore = loginReads;
    const int focusBefore = focused;
    // Another window took the focus for a moment and handed it back.
    auto* other = new QWidget(nullptr, Qt::Window);
    other->show();
    other->activateWindow();
    QCoreApplication::processEvents();
    window.window().activateWindow();
    QCoreApplication::processEvents();
    delete other;
    ASSERT_TRUE(window.window().isActiveWindow());
    EXPECT_GT(loginReads, readsBefore);
    EXPECT_GT(focused, focusBefore);
    EXPECT_FALSE(window.previewSuspended());
    window.window().close();
}

TEST(MainWindowTest, TheFrameIsRememberedAndTheStageWaitsWhileTheWindowIsCovered) {
    GalleryWorld world;
    {
        MainWindow window(*world.controller, world.settings, world.circle);
        EXPECT_FALSE(world.defaults.string(MainWindow::frameKey));
        window.isForeground = [] { return true; };
        bool exposed = true;
        window.isExposed = [&] { return exposed; };
        window.show();
        window.window().resize(640, 700);
        window.window().move(40, 30);
        QCoreApplication::processEvents();
        window.syncPreview();
        const bool wantedWhenSeen = !window.previewSuspended();
        exposed = false;
        window.syncPreview();
        EXPECT_TRUE(window.previewSuspended()) << "a window covered whole does not run its stage";
        exposed = true;
        window.syncPreview();
        EXPECT_EQ(window.previewSuspended(), !wantedWhenSeen);
        window.window().close();
    }
    const std::optional<std::string> frame = world.defaults.string(MainWindow::frameKey);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, "40 30 640 700");
    MainWindow again(*world.controller, world.settings, world.circle);
    EXPECT_EQ(again.window().size(), QSize(640, 700));

    // A stored frame that is not ours is ignored, and the window keeps the resize rule.
    world.defaults.set(MainWindow::frameKey, std::string("40 30 90000"));
    MainWindow fresh(*world.controller, world.settings, world.circle);
    EXPECT_EQ(fresh.window().width(), 720);
    world.defaults.set(MainWindow::frameKey, std::string("0 0 1000 200"));
    MainWindow clamped(*world.controller, world.settings, world.circle);
    EXPECT_EQ(clamped.window().width(), 820);
    EXPECT_GE(clamped.window().height(), 680);
}

TEST(MainWindowTest, ATilingWindowManagersSizeIsFilledOnceItAnswersTheAskedSizeWithItsOwn) {
    GalleryWorld world;
    MainWindow window(*world.controller, world.settings, world.circle);
    window.show();
    QCoreApplication::processEvents();
    QWindow* native = window.window().windowHandle();
    ASSERT_NE(native, nullptr);
    // The window manager gives the window its tile; the window asks for its own size; the tile comes back.
    for (int round = 0; round < 2; ++round) {
        native->resize(1600, 900);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(window.window().size(), QSize(1600, 900)) << "the window drew on a part of its tile";
    ASSERT_NE(window.window().layout(), nullptr);
    ASSERT_GT(window.window().layout()->count(), 0);
    EXPECT_EQ(window.window().layout()->itemAt(0)->widget()->width(), 1600) << "the content does not fill the tile";
    // A size of the user's (a new one) is held to the rule again.
    native->resize(1000, 500);
    QCoreApplication::processEvents();
    EXPECT_LE(window.window().width(), 820);
    window.window().close();
}

TEST(MeadowGalleryTest, TheWordMarkTakesItsChristmasEveFormUnderTheChristmasEveTheme) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    gallery.resize(720, 846);
    gallery.show();
    world.panel->select(Theme::golden());
    EXPECT_FALSE(gallery.wordmark().christmasEve());
    EXPECT_EQ(gallery.wordmark().markWidth(), FernlowWordmark::defaultWidth);
    world.panel->select(Theme::noel());
    EXPECT_TRUE(gallery.wordmark().christmasEve());
    gallery.resize(520, 846);
    EXPECT_FALSE(gallery.wordmark().isVisibleTo(&gallery)) << "too narrow for the mark";
}

TEST(MeadowGalleryTest, ThePosterStandsInUntilTheSelectedSceneIsRenderedAndTheApplyButtonSendsApply) {
    GalleryWorld world(true);
    MeadowGallery gallery(*world.panel, nullptr);
    gallery.resize(720, 800);
    gallery.show();
    PasturePanel& panel = *world.panel;
    StageArea& stage = gallery.stageArea();
    EXPECT_TRUE(stage.posterShown());
    panel.setRenderedTheme(panel.selection());
    EXPECT_FALSE(stage.posterShown());
    panel.setPreviewPending(true);
    panel.select(Theme::noel());
    EXPECT_TRUE(stage.posterShown()) << "the new selection's poster covers the old scene while it prepares";
    EXPECT_FALSE(stage.applyButton().isEnabled());
    panel.setPreviewPending(false);
    EXPECT_TRUE(stage.applyButton().isEnabled());
    stage.applyButton().click();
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

// The apply button waits, disabled, while the preview prepares; it stands over the scene's picture and must still
// be read there: its lightest and darkest parts stay well apart.
TEST(MeadowGalleryTest, TheWaitingApplyButtonCanBeReadOverThePicture) {
    GalleryWorld world(true);
    MeadowGallery gallery(*world.panel, nullptr);
    gallery.resize(720, 800);
    gallery.show();
    PasturePanel& panel = *world.panel;
    panel.setPreviewPending(true);
    panel.select(Theme::golden());
    QCoreApplication::processEvents();
    StageArea& stage = gallery.stageArea();
    QPushButton& apply = stage.applyButton();
    ASSERT_TRUE(apply.isVisible());
    ASSERT_FALSE(apply.isEnabled());
    const QImage picture = stage.grab().toImage();
    const QRect box(apply.mapTo(&stage, QPoint(0, 0)), apply.size());
    std::vector<double> light;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            light.push_back(0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF());
        }
    ASSERT_FALSE(light.empty());
    std::sort(light.begin(), light.end());
    const double dark = light[light.size() / 50];
    const double bright = light[light.size() - 1 - light.size() / 50];
    EXPECT_GE((bright + 0.05) / (dark + 0.05), 3.0) << "the title melts into its capsule and the picture";
}

TEST(MeadowGalleryTest, AGreetingShowsOnceTheSceneIsThereAndLeavesAfterItsTime) {
    GalleryWorld world(true);
    MeadowGallery gallery(*world.panel, nullptr);
    gallery.show();
    PasturePanel& panel = *world.panel;
    panel.setGreeting(std::string("Welcome back"));
    EXPECT_FALSE(gallery.stageArea().greeting().isVisible()) << "not over a poster";
    panel.setRenderedTheme(panel.selection());
    EXPECT_TRUE(gallery.stageArea().greeting().isVisible());
    world.loop.advance(StageArea::greetingSeconds - 0.1);
    panel.setGreeting(std::string("Hello again"));
    world.loop.advance(0.2);
    EXPECT_FALSE(panel.greeting()) << "a second greeting keeps the first one's time";
}

TEST(DesktopSettingsTest, AnOpenSheetTakesTheAccentOfTheAppearanceTheDesktopSwitchesTo) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    world.panel->setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    DesktopSettings& sheet = *gallery.settingsSheet();
    const QPalette before = QApplication::palette();
    const bool startsDark = MeadowStyle::isDark(sheet);
    for (const bool dark : {!startsDark, startsDark}) {
        QApplication::setPalette(dark ? QPalette(QColor(0x2b, 0x2d, 0x30)) : QPalette(QColor(0xef, 0xef, 0xef)));
        // The windows hear of the application's palette from the event loop.
        testing::runEventsUntil([&] { return MeadowStyle::isDark(sheet) == dark; }, 2000);
        ASSERT_EQ(MeadowStyle::isDark(sheet), dark);
        const QString accent = MeadowStyle::accent(dark).name();
        EXPECT_TRUE(sheet.qualityButton(scene::Quality::smooth).styleSheet().contains(accent)) << dark;
        EXPECT_EQ(sheet.accountButton().styleSheet(), MeadowStyle::actionStyleSheet(dark, 10, QStringLiteral("5px 12px")))
            << dark;
    }
    QApplication::setPalette(before);
}

TEST(DesktopSettingsTest, RowsSendTheirActionsAndDeferredOnesWaitForTheSheetToClose) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    PasturePanel& panel = *world.panel;
    panel.setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    DesktopSettings& sheet = *gallery.settingsSheet();
    EXPECT_EQ(sheet.section(), DesktopSettings::Section::general);
    // The version comes from the build even where no main() named the application.
    const std::string version = AppDelegate::version();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(sheet.aboutButton().text().toStdString(), "About Fernlow  " + version + " (" + version + ")");

    sheet.qualityButton(scene::Quality::smooth).click();
    ASSERT_FALSE(world.sent.empty());
    EXPECT_EQ(world.sent.back(), PasturePanel::Action::choose(scene::Quality::smooth));
    EXPECT_EQ(sheet.qualityCaption().text().toStdString(), "30 fps idle · 60 fps during play");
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
    ASSERT_EQ(world.sent.size(), beforeAbout + 1);
    EXPECT_EQ(world.sent.back().kind, Kind::about);
    EXPECT_FALSE(panel.afterSettings);

    // A second opening starts on General again.
    panel.setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    EXPECT_EQ(gallery.settingsSheet()->section(), DesktopSettings::Section::general);
}

// The sheet's help link opens the website's support page by the one rule the menus' help follows: a secure address
// with a host of its own, and nothing at all for any other website setting (the sheet once opened "https:///", and
// "https://" once led both to the language's folder taken for a host).
TEST(DesktopSettingsTest, TheHelpLinkOpensOnlyASecureSupportPageWithAHost) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    world.panel->setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    DesktopSettings& sheet = *gallery.settingsSheet();
    std::vector<std::string> opened;
    sheet.openPage = [&](const std::string& page) { opened.push_back(page); };

    struct Case {
        std::optional<std::string> website;
        std::optional<std::string> opensUnder; // the page's start, or none when the link is refused
    };
    const std::vector<Case> cases{
        {std::nullopt, "https://fernlow.app/"},
        {"https://help.example.org", "https://help.example.org/"},
        {"https://help.example.org/meadow/", "https://help.example.org/meadow/"},
        {"http://example.org/", std::nullopt},
        {"file:///etc/", std::nullopt},
        {"javascript:alert(1)//", std::nullopt},
        {"https:///", std::nullopt},
        {"https://", std::nullopt},
        {"https://help.example.org/?page=", std::nullopt},
        {"https://help.example.org/#top", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string name = c.website.value_or("(unset)");
        if (c.website) world.defaults.set(PasturePanel::websiteKey, platform::DefaultsValue(*c.website));
        opened.clear();
        sheet.helpButton().click();
        if (!c.opensUnder) {
            EXPECT_TRUE(opened.empty()) << name << " opened " << (opened.empty() ? "" : opened.front());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u) << name;
        EXPECT_EQ(opened.front().rfind(*c.opensUnder, 0), 0u) << name << " opened " << opened.front();
        EXPECT_TRUE(opened.front().ends_with("/support/")) << opened.front();
    }
}

// The gallery at the window's first size, drawn for a person to look at; its column reaches the window's bottom
// edge on the window's own background, with no band of another colour under the companion panel.
TEST(MeadowGalleryTest, TheGalleryIsDrawnOnOneBackgroundToTheBottom) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    const QSize size = MainWindow::initialSize(std::nullopt, 1.6);
    gallery.resize(size);
    gallery.show();
    QCoreApplication::processEvents();
    const QImage picture = gallery.grab().toImage();
    const std::filesystem::path folder = std::filesystem::path(FERNLOW_TEST_OUTPUT) / "panels";
    std::filesystem::create_directories(folder);
    picture.save(QString::fromStdString((folder / "gallery.png").string()));
    const QColor bottom = picture.pixelColor(picture.width() / 2, picture.height() - 3);
    EXPECT_EQ(bottom, QColor(Qt::white)) << bottom.name().toStdString();
    for (QAbstractButton* button : gallery.findChildren<QAbstractButton*>()) {
        for (const char* glyph : {"✎", "⚙", "▶", "▮", "☝", "›"}) {
            EXPECT_FALSE(button->text().contains(QString::fromUtf8(glyph)))
                << button->objectName().toStdString() << ": " << button->text().toStdString();
        }
    }
}

// The scene on the desktop is both selected and applied: its tile keeps its picture under the ring and the badge.
TEST(MeadowGalleryTest, TheAppliedSelectedTileShowsItsPictureAsTheOthersDo) {
    GalleryWorld world;
    const Theme applied = world.controller->theme();
    world.panel->select(applied);
    ASSERT_TRUE(world.panel->isApplied(applied));
    MeadowGallery gallery(*world.panel, nullptr);
    gallery.resize(MainWindow::initialSize(std::nullopt, 1.6));
    gallery.show();
    QCoreApplication::processEvents();
    auto* tile = gallery.findChild<QAbstractButton*>(QString::fromStdString("tile-" + applied.id));
    ASSERT_NE(tile, nullptr);
    // A point inside the picture, away from the badge in its top right corner.
    const QPoint inside(tile->width() / 3, tile->width() / 4);
    const QColor selected = tile->grab().toImage().pixelColor(inside);
    world.panel->select(Theme::noel());
    QCoreApplication::processEvents();
    const QColor plain = tile->grab().toImage().pixelColor(inside);
    EXPECT_NEAR(selected.red(), plain.red(), 2);
    EXPECT_NEAR(selected.green(), plain.green(), 2);
    EXPECT_NEAR(selected.blue(), plain.blue(), 2);
}

// Each section of the sheet, drawn for a person to look at (test-output/panels), with the stand-in glyphs gone
// and every row at its full height.
TEST(DesktopSettingsTest, EverySectionIsDrawnWithItsRowsAndSymbols) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    world.panel->setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    DesktopSettings& sheet = *gallery.settingsSheet();
    const std::filesystem::path folder = std::filesystem::path(FERNLOW_TEST_OUTPUT) / "panels";
    std::filesystem::create_directories(folder);
    for (auto section : {DesktopSettings::Section::general, DesktopSettings::Section::wallpaper,
                         DesktopSettings::Section::appearance}) {
        sheet.showSection(section);
        QCoreApplication::processEvents();
        const QImage picture = sheet.grab().toImage();
        auto* scroll = dynamic_cast<QScrollArea*>(sheet.findChild<QStackedWidget*>()->currentWidget());
        ASSERT_TRUE(scroll);
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
            << "every row fits the sheet";
        EXPECT_EQ(picture.size(), QSize(460, 420));
        picture.save(QString::fromStdString((folder / ("settings-" + std::to_string(static_cast<int>(section)) + ".png")).string()));
    }
    QWidget* account = sheet.findChild<QWidget*>("accountScreen");
    for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>()) {
        if (account && account->isAncestorOf(button)) continue;
        for (const char* glyph : {"›", "✕", "↗", "▮"}) {
            if (button->objectName() == "accountButton") continue;
            EXPECT_FALSE(button->text().contains(QString::fromUtf8(glyph)))
                << button->objectName().toStdString() << ": " << button->text().toStdString();
        }
    }
}

TEST(DesktopSettingsTest, TheChosenTabKeepsClearOfTheTitleAndTheCloseButtonInEverySection) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    world.panel->setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    DesktopSettings& sheet = *gallery.settingsSheet();
    sheet.show();
    QWidget* close = nullptr;
    for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>()) {
        if (dynamic_cast<MeadowClose*>(button) && button->parentWidget() == &sheet) close = button;
    }
    ASSERT_TRUE(close);
    std::vector<QPushButton*> tabs;
    for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (button->isCheckable() && !button->objectName().startsWith("quality-") && button->parentWidget() == &sheet)
            tabs.push_back(button);
    }
    ASSERT_EQ(tabs.size(), 3u);
    std::sort(tabs.begin(), tabs.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QLabel* title = nullptr;
    for (QLabel* label : sheet.findChildren<QLabel*>()) {
        if (label->parentWidget() == &sheet && label->text() == "Settings") title = label;
    }
    ASSERT_TRUE(title);
    for (auto section : {DesktopSettings::Section::general, DesktopSettings::Section::wallpaper,
                         DesktopSettings::Section::appearance}) {
        sheet.showSection(section);
        QCoreApplication::processEvents();
        const QPushButton* chosen = tabs[static_cast<std::size_t>(section)];
        EXPECT_TRUE(chosen->isChecked());
        // The chosen tab's capsule and the close button's circle keep a gap between them, as do the tabs and the
        // title, and nothing of the header leaves the sheet.
        EXPECT_GE(close->geometry().left() - tabs.back()->geometry().right(), 8)
            << "the last tab runs into the close button";
        EXPECT_GE(tabs.front()->geometry().left() - title->geometry().left() - title->sizeHint().width(), 8)
            << "the first tab runs into the title";
        EXPECT_LE(close->geometry().right(), sheet.width() - 20);
        for (const QPushButton* tab : tabs) EXPECT_GE(tab->width(), 48);
    }
}

TEST(DesktopSettingsTest, TheConnectionRowOpensOneConnectionPageThatGoesWithTheSheet) {
    GalleryWorld world;
    MeadowGallery gallery(*world.panel, nullptr);
    PasturePanel& panel = *world.panel;
    panel.setShowingSettings(true);
    ASSERT_TRUE(gallery.settingsSheet());
    auto* row = gallery.settingsSheet()->findChild<QPushButton*>("connection");
    ASSERT_TRUE(row);
    row->click();
    QPointer<ConnectionPage> page = gallery.settingsSheet()->connectionPage();
    ASSERT_TRUE(page);
    row->click();
    EXPECT_EQ(gallery.settingsSheet()->connectionPage(), page.data()) << "one page, however often asked";
    panel.setShowingSettings(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
}

TEST(GalleryPosterTest, EveryOfferedSceneHasAPaintedPosterOfItsOwn) {
    testing::application();
    std::vector<QImage> posters;
    for (const Theme& theme : Theme::offered()) {
        QImage poster = GalleryPoster::image(theme, QSize(165, 100));
        ASSERT_EQ(poster.size(), QSize(165, 100));
        for (const QImage& other : posters) EXPECT_NE(poster, other) << theme.id;
        posters.push_back(poster);
    }
    // Snow lies white on the first-snow ground and not on the golden one.
    const QColor golden = GalleryPoster::paint(Theme::golden(), QSize(165, 100)).pixelColor(80, 95);
    const QColor snow = GalleryPoster::paint(Theme::firstSnow(), QSize(165, 100)).pixelColor(80, 95);
    EXPECT_GT(snow.lightness(), golden.lightness() + 40);
}

// The build draws each offered meadow with the renderer; a tile that falls back to the painted poster shows a scene
// the user will not get.
TEST(GalleryPosterTest, EveryOfferedSceneShowsTheMeadowTheBuildDrew) {
    testing::application();
    for (const Theme& theme : Theme::offered()) {
        ASSERT_TRUE(render::ResourceBundle::main().find("gallery-" + theme.id + ".jpg")) << theme.id;
        const QSize size(320, 180);
        const QImage poster = GalleryPoster::image(theme, size);
        ASSERT_EQ(poster.size(), size) << theme.id;
        EXPECT_NE(poster, GalleryPoster::paint(theme, size)) << theme.id;
        // The sky above and the field below: a drawn meadow is lit, not a dark or empty picture.
        const auto lightness = [&poster](int y) {
            long sum = 0;
            for (int x = 0; x < poster.width(); x += 4) sum += poster.pixelColor(x, y).lightness();
            return sum / (poster.width() / 4);
        };
        EXPECT_GT(lightness(20), 20) << theme.id << " sky";
        EXPECT_GT(lightness(size.height() - 20), 20) << theme.id << " field";
    }
}

} // namespace
} // namespace fernlow::app
