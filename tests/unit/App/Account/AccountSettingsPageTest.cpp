/*
 * Checks the account row and the account page inside the desktop settings sheet, with real panel,
 * controller and menu objects but no screens. The row opens the page through the panel's state,
 * and the sheet follows that state when an observer calls its update. The row also reads the
 * process-wide account session, which these tests share and must leave as they found it.
 */
#include "unit/App/AppTestSupport.h"

#include "App/Account/AccountScreen.h"
#include "App/Account/Commerce.h"
#include "App/Portraits/SheepPortraitMeadow.h"
#include "App/Circle/CircleMenu.h"
#include "App/MainWindow/DesktopSettings.h"
#include "App/PanelModel/PasturePanel.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fernlow::app {
namespace {

// A settings sheet over a panel and a controller on a desktop without screens; `prepare` sees the settings before
// anything reads them.
struct SheetWorld {
    explicit SheetWorld(const std::function<void(scene::Settings&)>& prepare = {}) {
        // The main loop is set before the controller and the panel are built, and the settings are
        // prepared before either can read them.
        platform::RunLoop::setMain(&loop);
        if (prepare) prepare(settings);
        wallpaper::WallpaperController::Services services = screenless.services(loop);
        controller = std::make_unique<wallpaper::WallpaperController>(settings, std::move(services));
        panel = std::make_unique<PasturePanel>(settings, *controller, menu);
    }
    ~SheetWorld() {
        // The sheet uses the panel, and the panel the controller, so they go in that order.
        // Members are destroyed after this body, so without the resets all three would outlast the
        // main loop setting cleared below.
        sheet.reset();
        panel.reset();
        controller.reset();
        platform::RunLoop::setMain(nullptr);
    }

    // Made on request and not in the constructor, so that a test can first put the panel into the
    // state the sheet should open in.
    DesktopSettings& makeSheet() {
        sheet = std::make_unique<DesktopSettings>(*panel, nullptr);
        return *sheet;
    }

    // The menu is a widget: the application comes first.
    QApplication& application = testing::application();
    platform::ManualRunLoop loop;
    platform::MemoryDefaults defaults;
    // Holds on to the defaults, so it has to be declared after them.
    scene::Settings settings{defaults};
    testing::ScreenlessDesktop screenless;
    std::unique_ptr<wallpaper::WallpaperController> controller;
    CircleMenu menu;
    std::unique_ptr<PasturePanel> panel;
    std::unique_ptr<DesktopSettings> sheet;
};

TEST(AccountSettingsPage, TheAccountRowOpensThePageAndEscapeGoesBack) {
    SheetWorld world;
    PasturePanel& panel = *world.panel;
    panel.setShowingSettings(true);
    DesktopSettings& sheet = world.makeSheet();
    // Without this observer a click would change the panel, but the page would stay hidden.
    panel.observers.push_back([&] { sheet.update(); });

    // Found by name and then cast: a widget of another class under that name gives null and stops
    // the test.
    auto* page = dynamic_cast<AccountScreen*>(sheet.findChild<QWidget*>("accountScreen"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isHidden());
    sheet.findChild<QPushButton*>("settings.account")->click();
    EXPECT_TRUE(panel.showingAccount());
    EXPECT_FALSE(page->isHidden());
    ASSERT_NE(page->backButton(), nullptr) << "the page has its way back to the settings";

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &escape);
    EXPECT_FALSE(panel.showingAccount());
    EXPECT_TRUE(panel.showingSettings()) << "Escape on the page goes back, not out of the sheet";
    EXPECT_TRUE(page->isHidden());
    // The observer captures the sheet by reference, and the sheet is destroyed before the panel,
    // so it is removed first.
    panel.observers.clear();
}

TEST(AccountSettingsPage, TheAccountRowNamesWhoIsSignedInWithTheirSheepAndWaitsWhileTheAccountIsBusy) {
    SheetWorld world([](scene::Settings& settings) {
        scene::SheepLook look;
        look.scarf = false;
        settings.setSheepLook(look);
    });
    DesktopSettings& sheet = world.makeSheet();
    sheet.update();

    EXPECT_EQ(sheet.accountLine().toolTip().toStdString(), "Guest");
    EXPECT_EQ(sheet.accountButton().text().toStdString(), "Sign in by email");
    EXPECT_TRUE(sheet.accountButton().isEnabled());
    EXPECT_EQ(sheet.accountPortrait().size(), QSize(98, 65));
    EXPECT_EQ(sheet.accountPortrait().theme(), world.panel->selection());

    // The row follows the account session by itself.
    Commerce::shared().setBusy(true);
    EXPECT_FALSE(sheet.accountButton().isEnabled());
    // Also puts the shared session back for later tests in the same process.
    Commerce::shared().setBusy(false);
    EXPECT_TRUE(sheet.accountButton().isEnabled());
}

} // namespace
} // namespace fernlow::app
