#pragma once

#include "App/Circle/CircleMenu.h"
#include "App/Tray/CloudLambStatus.h"
#include "App/Account/DesktopHandoff.h"
#include "App/Circle/FriendList.h"
#include "App/Friends/FriendsPopover.h"
#include "App/Shell/LaunchOptions.h"
#include "App/Shell/LaunchRules.h"
#include "App/MainWindow/MainWindow.h"
#include "App/Welcome/WelcomeWindow.h"
#include "Platform/LoginItem.h"
#include "Platform/Result.h"
#include "SceneBase/Theme.h"
#include "Scene/Settings/Settings.h"
#include "Wallpaper/Hosting/HostPlatform.h"
#include "Wallpaper/Hosting/Screen/SceneSource.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <QMenu>
#include <QPointer>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::platform {
class DesktopNotifications;
}

namespace fernlow::app {

// The application: made once at start-up and alive until the process ends. It owns the settings, the wallpaper
// controller, the tray icon with its lamb, the friends popover and the shared-pasture menu, and the main and
// welcome windows while they exist; it runs the launch in its fixed order, answers a later start of the program,
// and quits cleanly. Main thread only.
//
// Every closure it installs on an object that may outlive it (the hub, the account session, the controller, the
// windows) holds it weakly and does nothing once it is gone.
class AppDelegate {
public:
    // Makes the wallpaper controller with its GPU context; fails when no OpenGL 4.5 context can be had.
    using ControllerMaker =
        std::function<platform::Result<std::shared_ptr<wallpaper::WallpaperController>>(scene::Settings&)>;

    AppDelegate(LaunchOptions options, ControllerMaker makeController);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch, in its order. False when the program cannot run (no OpenGL 4.5): the user has been told, and
    // nothing else was started.
    bool applicationDidFinishLaunching();
    // A later start of the program handed over its arguments: one sign-in URL is opened, anything else reopens.
    void handOver(const std::vector<std::string>& arguments);
    // A click on the program's launcher while it runs, or a later start: the program's window.
    void applicationShouldHandleReopen();
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    // At quit: the pasture says goodbye first, then the meadow stops and the desktop is put back. Runs once.
    void applicationWillTerminate();
    // URLs given to the program; only a single sign-in URL is taken.
    void open(const std::vector<std::string>& urls);

    // Asks the application to quit; the quit runs applicationWillTerminate.
    void quit();

    void showMainWindow();
    void showWelcome(bool dressOnly);
    void toggleFriends();
    void refreshIcon();
    void continueWebLogin();
    void switchScene(const scene::Theme& theme, const std::optional<wallpaper::SceneSource>& prepared, bool remote);
    FriendList currentFriends() const;
    // Starts the program at login, or stops doing so; the startup hint is not offered after this.
    void toggleLogin();
    // Every screen's flock starts anew, and the window's preview with it.
    void resetFlock();
    // Seconds after a switch to a seasonal scene before its tip shows, and the tip's words.
    static constexpr double tipDelay = 0.4;
    static std::string tipTitle(const scene::Theme& theme);
    static std::string tipText(const scene::Theme& theme);
    // What the tray menu reaches: pausing, the about box, the help page, the desktop settings, a note, the lamb.
    void togglePause();
    void showAbout();
    void showHelpPage();
    void showDesktopSettings();
    void showNotes();
    // An expression of the lamb by its index, or any other number for the whole tour.
    void previewExpression(int tag);
    // The product website's support page in the interface language; none when the website setting is not a
    // secure web address.
    std::optional<std::string> helpPage() const;
    static constexpr const char* websiteKey = PasturePanel::websiteKey;
    static constexpr const char* defaultWebsite = PasturePanel::defaultWebsite;
    QMenu* statusMenu() const { return statusMenu_.get(); }
    // "desktop.didAskLogin.v1": the open-at-login question was asked, or answered by the user's own toggle.
    static constexpr const char* startupHintKey = "desktop.didAskLogin.v1";
    // "desktop.didExplainClose.v1": the hint that the program keeps running after its window closes was shown.
    static constexpr const char* closeHintKey = "desktop.didExplainClose.v1";
    static constexpr double closeHintSeconds = 8;
    // How far below the main window's top edge a hint begins, clear of the gallery's floating toolbar.
    static constexpr int toolbarClearance = 60;
    // The one-time hint under the tray icon: that the program keeps running (false) or to start it at login (true).
    void showDesktopHint(bool startup);
    // Offers the startup hint once a two-person pair has been joined.
    void checkJoinedPair();
    QWidget* desktopHint() const { return desktopHint_; }
    // The XDG autostart entry of this program unless replaced (tests).
    platform::LoginItem& loginItem();
    void setLoginItem(std::unique_ptr<platform::LoginItem> item) { loginItem_ = std::move(item); }

    // The state, for the program's tests.
    scene::Settings& settings() { return settings_; }
    wallpaper::WallpaperController* controller() const { return controller_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    FriendsPopover& friends() { return friends_; }
    MainWindow* mainWindow() const { return mainWindow_.get(); }
    WelcomeWindow* welcome() const { return welcome_.get(); }
    CircleMenu* circleMenu() const { return circleMenu_.get(); }
    const std::optional<DesktopHandoff>& pendingHandoff() const { return pendingHandoff_; }
    const std::optional<LaunchRules::FirstWindow>& firstWindow() const { return firstWindow_; }
    bool hasTerminated() const { return terminated_; }

    // Where the meadow stands, as chosen at start (X11 unless set before the launch).
    wallpaper::HostPlatform hostPlatform;
    // Logs the choice; on a Wayland desktop that cannot keep the meadow behind its windows, where the meadow lives
    // in the main window, opens that window once with a notice over it saying that the meadow on the desktop needs
    // another session.
    void explainHostPlatform();
    // The notice through the desktop's notification server, else the tray's balloon, else only the log; the notice
    // counts as shown once one of the first two took it.
    void showNotice(const std::string& title, const std::string& text, const std::string& shownKey);
    // Says once, where the user looks, what went wrong with the files the program keeps for them.
    void tellStoreNotices();

    // The version the program was built as ("0.1.0"), and the About box's line naming it.
    static std::string version();
    static std::string versionLine();
    // The words of the one failure the program tells its user about.
    static std::string noGpuMessage();
    // How that message is shown: a modal alert, unless replaced before the launch.
    std::function<void(const std::string& message)> showAlert;
    // A warning with its explanation: a modal alert unless replaced (tests).
    std::function<void(const std::string& message, const std::string& details)> showWarning;

private:
    void installStatusItem();
    void installCallbacks();
    void buildStatusMenu();
    void perform(const PasturePanel::Action& action, const std::shared_ptr<wallpaper::WallpaperController>& controller);
    void apply(const std::shared_ptr<wallpaper::WallpaperController>& controller);
    void refreshPauseItem();
    void openFirstWindow();
    void finishWelcome(const WelcomeFlow& flow, bool firstRun, bool dressOnly);
    void refreshMainWindow();
    void updateOpenPopover();
    std::optional<QPoint> statusAnchor() const;
    // Runs the call with the delegate while it exists.
    std::function<void()> weakly(std::function<void(AppDelegate&)> call);

    LaunchOptions options_;
    // The receiver of the toolkit's signals; gone with the delegate, which disconnects them.
    std::unique_ptr<QObject> context_;
    ControllerMaker makeController_;
    scene::Settings settings_;
    std::shared_ptr<wallpaper::WallpaperController> controller_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QMenu> statusMenu_;
    QAction* pauseItem_ = nullptr;
    QPointer<QWidget> desktopHint_;
    bool schedulingStartupHint_ = false;
    FriendsPopover friends_;
    std::unique_ptr<MainWindow> mainWindow_;
    // Shared, so that a window closing from inside its own button can be let go of on a later turn.
    std::shared_ptr<WelcomeWindow> welcome_;
    std::unique_ptr<CircleMenu> circleMenu_;
    std::optional<DesktopHandoff> pendingHandoff_;
    CloudLambStatus& menuLamb_;
    std::optional<LaunchRules::FirstWindow> firstWindow_;
    std::unique_ptr<platform::LoginItem> loginItem_;
    std::unique_ptr<platform::DesktopNotifications> notifications_;
    bool terminated_ = false;
    std::shared_ptr<AppDelegate*> self_ = std::make_shared<AppDelegate*>(this);
};

} // namespace fernlow::app
