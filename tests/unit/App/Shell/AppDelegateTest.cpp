#include "unit/App/AppTestSupport.h"

#include "App/Shell/AppDelegate.h"
#include "App/Circle/CircleHub.h"
#include "App/Tray/CloudLambStatus.h"
#include "App/Tray/TrayMnemonics.h"
#include "App/Account/Commerce.h"
#include "Platform/CapturedLog.h"
#include "Platform/Log.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryKeychain.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Platform/StoreNotice.h"
#include "SceneBase/Theme.h"
#include "Wallpaper/Hosting/Screen/ScreenList.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fernlow::app {
namespace {

using LaunchWindow = LaunchRules::FirstWindow;

const std::string signIn(const char digit) {
    return "com.quorrin.fernlow://signin/" + std::string(64, digit);
}

// An item's title as the menu shows it: a single "&" marks the mnemonic and is not drawn, a doubled one is.
std::string shownText(const QAction& item) {
    const QString text = item.text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown.toStdString();
}

// A key pressed and let go on a widget, as the keyboard delivers it.
void press(QWidget& widget, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &up);
}

// The program's user defaults for the whole test program: installed before anything reads them, emptied for
// every test.
platform::MemoryDefaults& defaults() {
    static platform::MemoryDefaults* store = [] {
        auto* memory = new platform::MemoryDefaults();
        platform::Defaults::setStandard(memory);
        return memory;
    }();
    return *store;
}

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        for (const std::string& key : defaults().keys()) defaults().remove(key);
        platform::RunLoop::setMain(&loop);
        // The account session must not reach the user's own keyring, nor leave a call of it running at exit.
        platform::Keychain::setShared(&keychain);
    }
    void TearDown() override {
        delegate.reset();
        platform::Keychain::setShared(nullptr);
        platform::RunLoop::setMain(nullptr);
    }

    void welcomed() { scene::Settings(defaults()).setWelcomed(true); }

    // A delegate whose controller stands on a desktop without screens, or that finds no GPU.
    AppDelegate& make(std::vector<std::string> arguments, bool hasGpu = true) {
        delegate = std::make_unique<AppDelegate>(LaunchOptions::parse(arguments), [this, hasGpu](scene::Settings& settings)
                                                     -> platform::Result<std::shared_ptr<wallpaper::WallpaperController>> {
            ++controllersMade;
            if (!hasGpu) return platform::Error("OpenGL 4.5 core is needed, the desktop offers 3.3");
            wallpaper::WallpaperController::Services services = screenless.services(loop);
            wallpaper::WallpaperController::Options options;
            options.previewOnly = LaunchOptions::parse(launchArguments).previewOnly;
            return std::make_shared<wallpaper::WallpaperController>(settings, std::move(services), options);
        });
        launchArguments = std::move(arguments);
        delegate->showAlert = [this](const std::string& message) { alerts.push_back(message); };
        return *delegate;
    }

    platform::ManualRunLoop loop;
    platform::MemoryKeychain keychain;
    testing::ScreenlessDesktop screenless;
    std::vector<std::string> launchArguments;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<std::string> alerts;
    int controllersMade = 0;
};

TEST_F(AppDelegateTest, LaunchStartsEverythingAndWelcomesAFirstTimeUser) {
    AppDelegate& app = make({});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_TRUE(alerts.empty());
    ASSERT_NE(app.controller(), nullptr);
    EXPECT_TRUE(app.controller()->isStarted());
    EXPECT_TRUE(app.controller()->windowOnly()) << "the meadow waits in the windows until the welcome is done";
    EXPECT_TRUE(CircleHub::shared().isStarted());
    EXPECT_TRUE(Commerce::shared().isStarted());
    ASSERT_NE(app.statusItem(), nullptr);
    ASSERT_NE(app.circleMenu(), nullptr);

    EXPECT_EQ(app.firstWindow(), LaunchWindow::welcome);
    ASSERT_NE(app.welcome(), nullptr);
    EXPECT_TRUE(app.welcome()->window().isVisible());
    EXPECT_EQ(app.mainWindow(), nullptr);

    // The tray's lamb names the program and the scene.
    EXPECT_EQ(app.statusItem()->toolTip().toStdString(), "Fernlow · " + app.controller()->theme().sceneTitle());
    EXPECT_EQ(CloudLambStatus::shared().showing(), CloudLamb::idle);
}

// The shared-pasture menu cannot name the hub or the account's windows; the launch hands them to its actions.
TEST_F(AppDelegateTest, LaunchGivesTheSharedPastureMenuTheHubAndTheInvitationWindow) {
    {
        CircleMenu before;
        EXPECT_EQ(CircleActions::shared().makeInvitationWindow(before, false), nullptr)
            << "before the launch the menu has no window to show";
    }
    AppDelegate& app = make({"--no-welcome"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_NE(app.circleMenu(), nullptr);
    const CircleActions& actions = app.circleMenu()->actions();
    EXPECT_EQ(&actions, &CircleActions::shared());

    CircleHub::shared().setMood(circle::CircleMember::Mood::busy);
    EXPECT_EQ(actions.mood(), circle::CircleMember::Mood::busy) << "the menu reads the process's hub";
    std::unique_ptr<QWidget> window(actions.makeInvitationWindow(*app.circleMenu(), false));
    EXPECT_NE(window, nullptr) << "signed out, the partner invitation opens the account's sign-in";
}

TEST_F(AppDelegateTest, OpensNothingWhenToldOrAsALoginItemUntilTheProgramIsStartedAgain) {
    for (const char* argument : {"--no-welcome", "--open-window", "--login-item"}) {
        AppDelegate& app = make({argument});
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_EQ(app.firstWindow(), LaunchWindow::none) << argument;
        EXPECT_EQ(app.welcome(), nullptr) << argument;
        EXPECT_EQ(app.mainWindow(), nullptr) << argument;
        EXPECT_NE(app.statusItem(), nullptr) << argument;
        EXPECT_TRUE(app.controller()->isStarted()) << argument;

        // A later start without arguments reopens: the welcome while it is due.
        app.handOver({});
        EXPECT_NE(app.welcome(), nullptr) << argument;
        app.applicationWillTerminate();
        delegate.reset();
    }

    welcomed();
    AppDelegate& app = make({"--open-window"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(app.mainWindow(), nullptr);
    app.handOver({"--open-window"});
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_EQ(app.welcome(), nullptr);
}

TEST_F(AppDelegateTest, AWelcomedUserGetsTheMainWindowWithTheMeadowOnTheDesktop) {
    welcomed();
    AppDelegate& app = make({});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(app.firstWindow(), LaunchWindow::mainWindow);
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_FALSE(app.controller()->windowOnly());

    // Closing the window leaves the program running; a later start shows the same window again.
    MainWindow* window = app.mainWindow();
    window->window().close();
    EXPECT_FALSE(window->isVisible());
    app.applicationShouldHandleReopen();
    EXPECT_EQ(app.mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

// The login question opens in the main window's top right corner, where the gallery's toolbar floats: it must not
// cover "Sheep Notes" or the settings, which the user may want before answering.
TEST_F(AppDelegateTest, TheStartupHintKeepsClearOfTheMainWindowsToolbar) {
    welcomed();
    AppDelegate& app = make({});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    app.setLoginItem(std::make_unique<platform::MemoryLoginItem>());
    ASSERT_NE(app.mainWindow(), nullptr);
    QWidget& window = app.mainWindow()->window();
    window.resize(720, 860);
    QCoreApplication::processEvents();
    app.showDesktopHint(true);
    QWidget* hint = app.desktopHint();
    ASSERT_NE(hint, nullptr);
    const QRect placed = hint->frameGeometry();
    for (QWidget* button : {static_cast<QWidget*>(&app.mainWindow()->gallery().notesButton()),
                            static_cast<QWidget*>(&app.mainWindow()->gallery().settingsButton())}) {
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        // A window manager's title bar puts the frame's top a little above the window's: a margin stands for it.
        EXPECT_FALSE(placed.intersects(at.adjusted(0, 0, 0, 8))) << button->objectName().toStdString();
    }
    EXPECT_TRUE(window.frameGeometry().contains(placed.topRight() - QPoint(16, 0)));
}

TEST_F(AppDelegateTest, WithoutAGpuTheUserIsToldAndNothingElseStarts) {
    AppDelegate& app = make({}, false);
    EXPECT_FALSE(app.applicationDidFinishLaunching());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front(), AppDelegate::noGpuMessage());
    EXPECT_EQ(alerts.front(), "This computer does not support OpenGL 4.5, so Fernlow cannot run.");
    EXPECT_EQ(app.controller(), nullptr);
    EXPECT_EQ(app.statusItem(), nullptr);
    EXPECT_EQ(app.circleMenu(), nullptr);
    EXPECT_FALSE(app.firstWindow());
    EXPECT_EQ(app.welcome(), nullptr);
    // Nothing to stop at the end either.
    app.applicationWillTerminate();
}

TEST_F(AppDelegateTest, ASignInUrlBeforeTheLaunchEndsIsContinuedInPlaceOfTheFirstWindow) {
    welcomed();
    AppDelegate& app = make({"--no-welcome"});
    app.open({signIn('a')});
    app.open({signIn('b')});
    ASSERT_TRUE(app.pendingHandoff());
    EXPECT_EQ(app.pendingHandoff()->launch, std::string(64, 'b')) << "a later URL replaces an earlier one";

    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(app.firstWindow(), LaunchWindow::continueHandoff);
    EXPECT_FALSE(app.pendingHandoff());
    EXPECT_EQ(Commerce::shared().lastHandoff(), std::string(64, 'b'));
    ASSERT_NE(app.mainWindow(), nullptr) << "the sign-in shows where it matters";
}

TEST_F(AppDelegateTest, ALaterStartsSignInUrlIsTakenAtOnceAndAnythingElseIsIgnored) {
    welcomed();
    AppDelegate& app = make({"--no-welcome"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());

    app.handOver({signIn('a'), signIn('c')});
    EXPECT_EQ(app.mainWindow(), nullptr) << "two URLs are not a sign-in";
    app.handOver({"com.quorrin.fernlow://signin/short"});
    EXPECT_EQ(app.mainWindow(), nullptr) << "a URL that is not a sign-in opens nothing";

    app.handOver({"--open-window", signIn('c')});
    EXPECT_FALSE(app.pendingHandoff());
    EXPECT_EQ(Commerce::shared().lastHandoff(), std::string(64, 'c'));
    EXPECT_NE(app.mainWindow(), nullptr);
}

TEST_F(AppDelegateTest, PreviewOnlyIgnoresSignInUrls) {
    AppDelegate& app = make({"--preview-only", "--no-welcome"});
    app.open({signIn('d')});
    EXPECT_FALSE(app.pendingHandoff());
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(app.firstWindow(), LaunchWindow::none);
}

TEST_F(AppDelegateTest, FinishingTheFirstWelcomeRecordsItAndOpensTheMainWindow) {
    AppDelegate& app = make({});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_NE(app.welcome(), nullptr);
    // Skipping the intro leads to the dressing page, whose primary button finishes.
    QPushButton* skip = app.welcome()->window().findChild<QPushButton*>("stageButton");
    QPushButton* proceed = app.welcome()->window().findChild<QPushButton*>("primary");
    ASSERT_NE(skip, nullptr);
    ASSERT_NE(proceed, nullptr);
    skip->click();
    proceed->click();
    loop.runPending();

    scene::Settings settings(defaults());
    EXPECT_FALSE(settings.needsWelcome());
    EXPECT_TRUE(settings.awaitingApply()) << "the meadow still waits for the user to put it on the desktop";
    EXPECT_TRUE(settings.sheepLook());
    EXPECT_EQ(app.welcome(), nullptr);
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());

    // The stage's button puts the selected scene on the desktop, and then tells that it is there.
    QPushButton* apply = app.mainWindow()->window().findChild<QPushButton*>("apply");
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->isVisible());
    EXPECT_EQ(apply->text().toStdString(), "Set as wallpaper");
    apply->click();
    EXPECT_FALSE(app.controller()->windowOnly());
    EXPECT_FALSE(settings.awaitingApply());
    EXPECT_FALSE(apply->isVisible());
    QLabel* state = app.mainWindow()->window().findChild<QLabel*>("wallpaperState");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isVisible());
    EXPECT_NE(state->text().toStdString().find("Wallpaper set"), std::string::npos);
}

TEST_F(AppDelegateTest, TheQuitStopsTheMeadowOnce) {
    welcomed();
    AppDelegate& app = make({"--no-welcome"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    app.applicationWillTerminate();
    EXPECT_TRUE(app.hasTerminated());
    EXPECT_FALSE(app.controller()->isStarted());
    app.applicationWillTerminate();
    EXPECT_FALSE(app.controller()->isStarted());
}

TEST_F(AppDelegateTest, TheLambReactsToATouchAndTellsThePause) {
    welcomed();
    AppDelegate& app = make({"--no-welcome"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    CloudLambStatus& lamb = CloudLambStatus::shared();

    // Two touches close together keep the happy face until 0.68 s after the second.
    app.controller()->onAnimalTouch();
    EXPECT_EQ(lamb.showing(), CloudLamb::happy);
    loop.advance(0.5);
    app.controller()->onAnimalTouch();
    loop.advance(0.6);
    EXPECT_EQ(lamb.showing(), CloudLamb::happy);
    loop.advance(0.1);
    EXPECT_EQ(lamb.showing(), CloudLamb::idle);

    // Paused: the sleeping lamb, the state in the tooltip, and no reaction to touches.
    app.settings().setPaused(true);
    app.refreshIcon();
    EXPECT_EQ(lamb.showing(), CloudLamb::sleep);
    EXPECT_EQ(app.statusItem()->toolTip().toStdString(),
              "Fernlow · " + app.controller()->theme().sceneTitle() + " · Paused");
    app.controller()->onAnimalTouch();
    EXPECT_EQ(lamb.showing(), CloudLamb::sleep);

    // The friends popover puts the chevron in the lamb's place and gives it back when it closes.
    app.settings().setPaused(false);
    app.refreshIcon();
    app.toggleFriends();
    EXPECT_TRUE(app.friends().isShown());
    EXPECT_TRUE(lamb.showingFriends());
    EXPECT_EQ(app.statusItem()->toolTip().toStdString(), "Close · Friends");
    app.toggleFriends();
    EXPECT_FALSE(app.friends().isShown());
    EXPECT_FALSE(lamb.showingFriends());
    EXPECT_EQ(lamb.showing(), CloudLamb::idle);
    EXPECT_EQ(app.statusItem()->toolTip().toStdString(), "Fernlow · " + app.controller()->theme().sceneTitle());
}

// Opened from the keyboard, every item of the tray menu and of its submenus has a letter of its own, and the letter
// works the item.
TEST_F(AppDelegateTest, TheTrayMenuIsWorkedWithItsMnemonics) {
    welcomed();
    AppDelegate& app = make({"--no-welcome"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QMenu* menu = app.statusMenu();
    ASSERT_TRUE(menu);
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(testing::runEventsUntil([menu] { return menu->isVisible(); }));

    std::vector<QMenu*> menus{menu};
    for (QAction* item : menu->actions()) {
        if (QMenu* sub = item->menu()) {
            emit sub->aboutToShow();
            menus.push_back(sub);
        }
    }
    ASSERT_GE(menus.size(), 3u) << "the notes, the lamb's previews and the shared pasture";
    for (QMenu* each : menus) {
        std::set<char16_t> letters;
        for (QAction* item : each->actions()) {
            if (item->isSeparator() || !item->isVisible() || item->text().isEmpty()) continue;
            const QChar letter = TrayMnemonics::mnemonic(item->text());
            EXPECT_FALSE(letter.isNull()) << "no mnemonic on " << item->text().toStdString();
            if (!letter.isNull()) {
                EXPECT_TRUE(letters.insert(letter.unicode()).second)
                    << "two items of " << each->title().toStdString() << " share " << QString(letter).toStdString();
            }
        }
    }
    QAction* pause = menu->findChild<QAction*>("pause");
    ASSERT_TRUE(pause);
    const QChar letter = TrayMnemonics::mnemonic(pause->text());
    ASSERT_FALSE(letter.isNull());
    ASSERT_FALSE(app.settings().paused());
    press(*menu, Qt::Key_A + (letter.unicode() - u'a'), QString(letter));
    EXPECT_TRUE(app.settings().paused()) << "the letter of " << pause->text().toStdString() << " pauses";
}

TEST_F(AppDelegateTest, TheTrayMenuPausesAndResumesAndPreviewsTheLamb) {
    welcomed();
    AppDelegate& app = make({"--no-welcome"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    CloudLambStatus& lamb = CloudLambStatus::shared();
    QMenu* menu = app.statusMenu();
    ASSERT_TRUE(menu);
    QAction* pause = menu->findChild<QAction*>("pause");
    ASSERT_TRUE(pause);
    // What the item reads, without the mnemonic's mark that the open menu gives it.
    auto reads = [pause] { return shownText(*pause); };
    EXPECT_EQ(reads(), "Pause Wallpaper");
    pause->trigger();
    EXPECT_TRUE(app.settings().paused());
    EXPECT_EQ(lamb.showing(), CloudLamb::sleep);
    // Paused from elsewhere: the item reads right the next time the menu opens.
    app.settings().setPaused(false);
    emit menu->aboutToShow();
    EXPECT_EQ(reads(), "Pause Wallpaper");
    pause->trigger();
    emit menu->aboutToShow();
    EXPECT_EQ(reads(), "Resume Wallpaper");
    pause->trigger();

    // One expression shows for two seconds, then the lamb is back to its state and its tooltip.
    app.previewExpression(2);
    EXPECT_EQ(lamb.showing(), CloudLamb::happy);
    EXPECT_EQ(app.statusItem()->toolTip().toStdString(), "Cloud Lamb · Preview");
    EXPECT_TRUE(lamb.previewImage().has_value());
    loop.advance(1.9);
    EXPECT_EQ(lamb.showing(), CloudLamb::happy);
    loop.advance(0.2);
    EXPECT_EQ(lamb.showing(), CloudLamb::idle);
    EXPECT_FALSE(lamb.previewImage().has_value());
    EXPECT_EQ(app.statusItem()->toolTip().toStdString(), "Fernlow · " + app.controller()->theme().sceneTitle());

    // The tour plays its frames in order; a frame of neither pose nor both pictures keeps the picture it had.
    lamb.setFrames({{300, 3, {}, {}}, {200, 7, {1, 2}, {}}, {400, 4, {}, {}}});
    app.previewExpression(-1);
    EXPECT_EQ(lamb.showing(), CloudLamb::wink);
    loop.advance(0.35);
    EXPECT_EQ(lamb.showing(), CloudLamb::wink);
    loop.advance(0.2);
    EXPECT_EQ(lamb.showing(), CloudLamb::sleep);
    // A change of state stops the tour at once.
    app.settings().setPaused(true);
    app.refreshIcon();
    EXPECT_FALSE(lamb.isPreviewing());
    loop.advance(1);
    EXPECT_EQ(lamb.showing(), CloudLamb::sleep);
    app.settings().setPaused(false);
    app.refreshIcon();
    // Without a tour the lamb is restored at once.
    lamb.setFrames({});
    app.previewExpression(-1);
    EXPECT_FALSE(lamb.isPreviewing());
    EXPECT_EQ(lamb.showing(), CloudLamb::idle);
}

TEST_F(AppDelegateTest, TheOneTimeHintsAreKeptForAShowableMomentAndTheLoginQuestionIsSkippedWhenAnswered) {
    welcomed();
    AppDelegate& app = make({"fernlow"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto item = std::make_unique<platform::MemoryLoginItem>();
    platform::MemoryLoginItem& login = *item;
    app.setLoginItem(std::move(item));
    if (!app.statusItem()->isVisible()) {
        // Without a tray to show them under, the hints wait for a later occasion.
        app.showDesktopHint(false);
        EXPECT_FALSE(app.desktopHint());
        EXPECT_FALSE(defaults().boolean(AppDelegate::closeHintKey));
    }
    // Starting at login already: the question is never asked, and that is remembered.
    login.status_ = platform::LoginItem::Status::enabled;
    app.statusItem()->show();
    if (app.statusItem()->isVisible()) {
        app.showDesktopHint(true);
        EXPECT_FALSE(app.desktopHint());
        EXPECT_EQ(defaults().boolean(AppDelegate::startupHintKey), true);
    }
}

TEST_F(AppDelegateTest, AWaylandDesktopWithoutTheBackgroundLayerIsToldOnceInTheMainWindow) {
    welcomed();
    AppDelegate& app = make({"fernlow"});
    app.hostPlatform = wallpaper::HostPlatform::choose({.waylandSession = true, .compositorAnswered = true});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_TRUE(app.controller());
    // Whether or not a tray could show a message: the meadow lives in the window, which opens with the notice.
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
    auto notices = [&] { return app.mainWindow()->window().findChildren<QMessageBox*>("platformNotice"); };
    ASSERT_EQ(notices().size(), 1);
    EXPECT_TRUE(notices().front()->isVisible());
    EXPECT_NE(notices().front()->informativeText().toStdString().find("this window"), std::string::npos);
    EXPECT_EQ(defaults().boolean(wallpaper::HostPlatform::noticeKey), true);
    // Told once: a second telling changes nothing, and a desktop with the layer is never told.
    app.explainHostPlatform();
    EXPECT_EQ(notices().size(), 1);
    defaults().remove(wallpaper::HostPlatform::noticeKey);
    app.hostPlatform = wallpaper::HostPlatform::choose(
        {.waylandSession = true, .compositorAnswered = true, .offersLayerShell = true});
    app.explainHostPlatform();
    EXPECT_FALSE(defaults().boolean(wallpaper::HostPlatform::noticeKey));
    EXPECT_EQ(notices().size(), 1);
}

// What a store met before the launch (a settings file set aside as the program opened it) reaches the user once the
// tray is up; what it meets later too, each once.
TEST_F(AppDelegateTest, WhatTheStoresMetIsToldOnceWhereTheUserLooks) {
    platform::CapturedLog log;
    platform::Log::setShared(&log);
    platform::StoreNotice::resetForTesting();
    platform::StoreNotice::publish({platform::StoreNotice::Store::settings, platform::StoreNotice::Kind::setAside,
                                    platform::StoreNotice::Cause::damaged, "/home/ann/.config/defaults.json",
                                    std::filesystem::path("/home/ann/.config/defaults.json.corrupt-1")});
    welcomed();
    AppDelegate& app = make({"fernlow"});
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count("defaults.json.corrupt-1"), 1u) << "the kept copy is named";

    platform::StoreNotice::publish({platform::StoreNotice::Store::plateCache,
                                    platform::StoreNotice::Kind::cacheNotWritten,
                                    platform::StoreNotice::Cause::readOnly, "/home/ann/.cache/plates", std::nullopt});
    platform::StoreNotice::publish({platform::StoreNotice::Store::plateCache,
                                    platform::StoreNotice::Kind::cacheNotWritten,
                                    platform::StoreNotice::Cause::readOnly, "/home/ann/.cache/plates", std::nullopt});
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count("/home/ann/.cache/plates"), 1u);
    delegate.reset();
    platform::StoreNotice::resetForTesting();
    platform::Log::setShared(nullptr);
}

TEST_F(AppDelegateTest, TheHelpPageIsTheWebsitesSupportPageOnlyForASecureAddress) {
    AppDelegate& app = make({"--no-welcome"});
    ASSERT_TRUE(app.helpPage());
    EXPECT_EQ(app.helpPage()->rfind("https://fernlow.app/", 0), 0u);
    EXPECT_TRUE(app.helpPage()->ends_with("/support/"));
    defaults().set(AppDelegate::websiteKey, "https://help.example.org");
    EXPECT_EQ(app.helpPage()->rfind("https://help.example.org/", 0), 0u);
    for (const char* refused : {"http://example.org/", "file:///etc/", "javascript:alert(1)//", "https:///", "https://",
                                "https://help.example.org/?page=", "https://help.example.org/#top"}) {
        defaults().set(AppDelegate::websiteKey, refused);
        EXPECT_FALSE(app.helpPage()) << refused;
    }
}

TEST(CloudLambTour, DecodesItsFramesAndRefusesAnyFrameThatIsNotWellFormed) {
    auto frames = CloudLambStatus::decodeFrames(R"([{"duration": 500, "pose": 2},
        {"duration": 80, "pose": -1, "normal": "AQI=", "retina": "AwQF"}])");
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), 2u);
    EXPECT_EQ((*frames)[0].duration, 500u);
    EXPECT_EQ((*frames)[1].pose, -1);
    EXPECT_EQ((*frames)[1].retina, (std::vector<std::uint8_t>{3, 4, 5}));
    for (const char* broken : {"{}", "[{\"pose\": 1}]", "[{\"duration\": -5, \"pose\": 1}]",
                               "[{\"duration\": 5, \"pose\": 1, \"normal\": \"@@\"}]", "not json"}) {
        EXPECT_FALSE(CloudLambStatus::decodeFrames(broken)) << broken;
    }
    EXPECT_TRUE(CloudLambStatus::decodeFrames("[]"));
}

TEST(CloudLamb, TheStateReconnectingWinsOverAVisitWhichWinsOverThePause) {
    EXPECT_EQ(cloudLambStatus(false, false, false), CloudLamb::idle);
    EXPECT_EQ(cloudLambStatus(false, false, true), CloudLamb::sleep);
    EXPECT_EQ(cloudLambStatus(false, true, true), CloudLamb::visit);
    EXPECT_EQ(cloudLambStatus(true, true, true), CloudLamb::reconnecting);
    for (CloudLamb lamb : allCloudLambs) EXPECT_EQ(cloudLambNamed(rawValue(lamb)), lamb);
    EXPECT_FALSE(cloudLambNamed("idle"));
}

TEST_F(AppDelegateTest, TogglingTheLoginItemRegistersUnregistersAndExplainsAFailure) {
    AppDelegate& app = make({"fernlow", "--no-welcome"});
    auto item = std::make_unique<platform::MemoryLoginItem>();
    platform::MemoryLoginItem& login = *item;
    app.setLoginItem(std::move(item));
    std::vector<std::string> warnings;
    app.showWarning = [&](const std::string& message, const std::string& details) {
        warnings.push_back(message + " | " + details);
    };

    app.toggleLogin();
    EXPECT_EQ(login.status(), platform::LoginItem::Status::enabled);
    EXPECT_EQ(defaults().boolean(AppDelegate::startupHintKey), true) << "the startup hint is not offered any more";
    app.toggleLogin();
    EXPECT_EQ(login.status(), platform::LoginItem::Status::notRegistered);
    EXPECT_TRUE(warnings.empty());

    login.failure = "the autostart folder is read-only";
    app.toggleLogin();
    EXPECT_EQ(login.status(), platform::LoginItem::Status::notRegistered);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Could not change the login item"), std::string::npos);
    EXPECT_NE(warnings[0].find("the autostart folder is read-only"), std::string::npos);
}

} // namespace
} // namespace fernlow::app
