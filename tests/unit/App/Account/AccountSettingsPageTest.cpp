#include "unit/App/AppTestSupport.h"

#include "App/Account/AccountScreen.h"
#include "App/Account/Commerce.h"
#include "App/Portraits/SheepPortraitMeadow.h"
#include "App/Circle/CircleMenu.h"
#include "App/MainWindow/DesktopSettings.h"
#include "App/MainWindow/PasturePanel.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Wallpaper/Hosting/ScreenList.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace fernlow::app {
namespace {

class NoScreens : public wallpaper::ScreenList {
public:
    std::vector<wallpaper::ScreenInfo> screens() const override { return {}; }
    void setOnChange(std::function<void()>) override {}
};

TEST(AccountSettingsPage, TheAccountRowOpensThePageAndEscapeGoesBack) {
    testing::application();
    platform::ManualRunLoop loop;
    platform::RunLoop::setMain(&loop);
    {
        platform::MemoryDefaults defaults;
        scene::Settings settings(defaults);
        NoScreens screens;
        platform::ScriptedSystemEvents system;
        platform::ScriptedDesktopProbe probe;
        wallpaper::WallpaperController::Services services;
        services.loop = &loop;
        services.screens = &screens;
        services.system = &system;
        services.probe = &probe;
        wallpaper::WallpaperController controller(settings, std::move(services));
        CircleMenu menu;
        PasturePanel panel(settings, controller, menu);
        panel.setShowingSettings(true);
        DesktopSettings sheet(panel, nullptr);
        panel.observers.push_back([&] { sheet.update(); });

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
        panel.observers.clear();
    }
    platform::RunLoop::setMain(nullptr);
}

TEST(AccountSettingsPage, TheAccountRowNamesWhoIsSignedInWithTheirSheepAndWaitsWhileTheAccountIsBusy) {
    testing::application();
    platform::ManualRunLoop loop;
    platform::RunLoop::setMain(&loop);
    {
        platform::MemoryDefaults defaults;
        scene::Settings settings(defaults);
        scene::SheepLook look;
        look.scarf = false;
        settings.setSheepLook(look);
        NoScreens screens;
        platform::ScriptedSystemEvents system;
        platform::ScriptedDesktopProbe probe;
        wallpaper::WallpaperController::Services services;
        services.loop = &loop;
        services.screens = &screens;
        services.system = &system;
        services.probe = &probe;
        wallpaper::WallpaperController controller(settings, std::move(services));
        CircleMenu menu;
        PasturePanel panel(settings, controller, menu);
        DesktopSettings sheet(panel, nullptr);
        sheet.update();

        EXPECT_EQ(sheet.accountLine().toolTip().toStdString(), "Guest");
        EXPECT_EQ(sheet.accountButton().text().toStdString(), "Sign in by email");
        EXPECT_TRUE(sheet.accountButton().isEnabled());
        EXPECT_EQ(sheet.accountPortrait().size(), QSize(98, 65));
        EXPECT_EQ(sheet.accountPortrait().theme(), panel.selection());

        // The row follows the account session by itself.
        Commerce::shared().setBusy(true);
        EXPECT_FALSE(sheet.accountButton().isEnabled());
        Commerce::shared().setBusy(false);
        EXPECT_TRUE(sheet.accountButton().isEnabled());
    }
    platform::RunLoop::setMain(nullptr);
}

} // namespace
} // namespace fernlow::app
