/*
 * Brings the program up in a set order and joins its process-wide services to the tray, the
 * friends popover, the welcome and the main window. Launch makes the controller first, then the
 * tray and its menus, then the callbacks, and only then starts the account, the controller and the
 * hub. User actions come in from the tray menu, the panel or a later start of the program, and
 * change the settings or the controller before the icon and window are refreshed. Callbacks given
 * to the hub, the account and the controller that need the delegate hold a weak token from self_.
 * Requests for the main window pass through showMainWindow, where a welcome or a waiting
 * invitation takes its place.
 */
#include "App/Shell/AppDelegate.h"

#include "App/Circle/CircleActionsFromHub.h"
#include "App/Circle/CircleHub.h"
#include "App/Tray/CloudLambPainter.h"
#include "App/Tray/TrayMnemonics.h"
#include "App/Account/Commerce.h"
#include "App/Account/InvitationActions.h"
#include "App/Account/InvitationWindow.h"
#include "App/Circle/CircleProgress.h"
#include "App/Tray/DockIconChoice.h"
#include "App/Shell/StoreNoticeText.h"
#include "App/Companion/ExampleCompanions.h"
#include "Circle/Link/PathWatch.h"
#include "Circle/Relay/PairingService.h"
#include "Records/FlockRoom.h"
#include "Platform/DBus/DesktopNotifications.h"
#include "Platform/Log.h"
#include "Platform/Qt/QtUrlHandoff.h"
#include "Platform/RunLoop.h"
#include "Platform/StoreNotice.h"
#include "Platform/X11/X11StartupNotice.h"
#include "SceneBase/Text.h"
#include "Wallpaper/Notes/NotePasture.h"
#include "Wallpaper/Notes/VisitMenus.h"
#include "Wire/PlayWire.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fernlow::app {

using scene::L;

namespace {

constexpr std::string_view category = "app";

// The shared-pasture menu, the friends popover and the connection page act on the process's hub, pairing service,
// account session and invitation window, which they cannot name themselves; filled once, however many delegates
// the process makes.
void wireCircleActions() {
    static bool wired = false;
    if (wired) return;
    wired = true;
    CircleActions& made = CircleActions::shared();
    fillFromHub(made, CircleHub::shared());
    made.pathOffline = [] { return circle::PathWatch::shared().offline(); };
    // The pairing service is given a function that derives a room from a secret by way of
    // PlayWire, so the room need not be passed along beside the secret.
    made.exchange = [](std::function<void(platform::Result<circle::Pairing>)> done) {
        auto roomOf = [](std::string_view secret) { return circle::PlayWire(secret).room(); };
        circle::Pairing::exchange(circle::PairingService::standard(std::move(roomOf)), std::nullopt, std::move(done));
    };
    made.accountRequest = [](const std::string& action, const std::string& code, const std::string& secret,
                             std::function<void(platform::Result<void>)> done) {
        Commerce::shared().request(action, code, circle::Uuid::parse(secret),
                                   [done = std::move(done)](platform::Result<AccessSnapshot> reply) {
                                       // The account's snapshot is dropped here: this hook tells
                                       // its caller only success or the error. The invitation hook
                                       // below does the same with its reply.
                                       if (reply) done({});
                                       else done(reply.error());
                                   });
    };
    made.invitation = [](const std::string& action, const std::string& value,
                         std::function<void(platform::Result<void>)> done) {
        Commerce::shared().invitation(action, value, [done = std::move(done)](platform::Result<InvitationReply> reply) {
            if (reply) done({});
            else done(reply.error());
        });
    };
    // release() ends the smart pointer's ownership, so from here on the window is a raw pointer in
    // the hands of whoever called the hook.
    made.makeInvitationWindow = [](CircleMenu& menu, bool joining) -> QWidget* {
        return app::makeInvitationWindow(&menu, joining).release();
    };
}

} // namespace

// context_ is a bare QObject that serves as the receiver of the Qt connections made here, so Qt
// cuts them when it is destroyed. The two message boxes are function members that can be replaced
// or emptied, which is why their callers test them first. As set here both block in exec() until
// the user answers, with an event loop of their own running meanwhile.
AppDelegate::AppDelegate(LaunchOptions options, ControllerMaker makeController)
    : options_(std::move(options)), context_(std::make_unique<QObject>()), makeController_(std::move(makeController)),
      menuLamb_(CloudLambStatus::shared()) {
    showAlert = [](const std::string& message) {
        QMessageBox alert;
        alert.setWindowTitle("Fernlow");
        alert.setIcon(QMessageBox::Critical);
        alert.setText(QString::fromStdString(message));
        alert.setStandardButtons(QMessageBox::Ok);
        alert.setObjectName("no-gpu");
        alert.activateWindow();
        alert.exec();
    };
    showWarning = [](const std::string& message, const std::string& details) {
        QMessageBox alert;
        alert.setWindowTitle("Fernlow");
        alert.setIcon(QMessageBox::Warning);
        alert.setText(QString::fromStdString(message));
        alert.setInformativeText(QString::fromStdString(details));
        alert.setStandardButtons(QMessageBox::Ok);
        alert.activateWindow();
        alert.exec();
    };
}

AppDelegate::~AppDelegate() {
    // The sink is called from other threads and its function holds this delegate, so it goes
    // before anything else is taken apart.
    platform::StoreNotice::setSink(nullptr);
    // The process-wide objects outlive the delegate; their callbacks must not reach it any more.
    CircleHub& hub = CircleHub::shared();
    hub.onSharedTheme = nullptr;
    hub.onChange = nullptr;
    Commerce& account = Commerce::shared();
    account.changed = nullptr;
    account.onBusyChange = nullptr;
    // The controller is shared and may outlive the delegate, since the panel's handler and the
    // account's callback hold it as well. The hooks set on InvitationActions and NotePasture can
    // stay, because their functions hold no delegate.
    if (controller_) {
        controller_->onStatusChange = nullptr;
        controller_->onAnimalTouch = nullptr;
        controller_->onlineCompanions = nullptr;
    }
    friends_.onVisibilityChange = nullptr;
    // The tray icon belongs to this delegate, so the shared status has to let go of it before the
    // icon is destroyed with the other members.
    menuLamb_.attach(nullptr);
}

// Wraps a call so that it runs while self_ lives and is silently dropped afterwards. The locked
// pointer keeps only the small token alive, not the delegate, so a wrapped call must run on the
// thread that destroys the delegate. Use it for callbacks that other objects store or the run loop
// runs later.
std::function<void()> AppDelegate::weakly(std::function<void(AppDelegate&)> call) {
    return [weak = std::weak_ptr<AppDelegate*>(self_), call = std::move(call)] {
        if (auto self = weak.lock()) call(**self);
    };
}

platform::LoginItem& AppDelegate::loginItem() {
    if (!loginItem_) {
        // The link names the running program's own file, so the autostart entry starts this very
        // program wherever it is installed. If the link cannot be read, the item gets an empty
        // path. The item is made at the first ask and then kept.
        std::error_code error;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        loginItem_ = std::make_unique<platform::XdgLoginItem>(error ? std::filesystem::path() : program,
                                                              std::string(LaunchOptions::loginItemFlag));
    }
    return *loginItem_;
}

void AppDelegate::toggleLogin() {
    // Whoever uses the switch has decided about starting at login, so the startup hint is marked
    // as shown and will not ask about it later. This happens before the change is tried and stays
    // so if it fails.
    settings_.d.set(startupHintKey, true);
    platform::LoginItem& item = loginItem();
    auto alert = [this](const platform::Error& error) {
        platform::logError(category, "The login item could not be changed: " + error.message);
        if (showWarning) {
            showWarning(L("无法更改登录项", "Could not change the login item"),
                        L("你可以自己把 Fernlow 加入桌面的开机启动程序。\n\n{0}",
                          "You can add Fernlow yourself to your desktop's startup applications.\n\n{0}",
                          error.message));
        }
    };
    // An enabled entry is removed and one that is not there is added; an entry that waits for
    // approval is left as it is. A failure is logged and told to the user, with the error put into
    // the text as {0}.
    if (item.status() == platform::LoginItem::Status::enabled) {
        if (auto removed = item.unregisterItem(); !removed) alert(removed.error());
    } else if (item.status() != platform::LoginItem::Status::requiresApproval) {
        if (auto added = item.registerItem(); !added) alert(added.error());
    }
    // An XDG session starts every autostart entry it finds; nothing waits for the user's approval. The switch
    // reads the entry again, so it shows what is now on disk.
    if (mainWindow_) mainWindow_->panel().refresh(true);
}

std::string AppDelegate::noGpuMessage() {
    return L("这台电脑不支持 OpenGL 4.5，Fernlow 无法运行。", "This computer does not support OpenGL 4.5, so Fernlow cannot run.");
}

// Returns false only when there is no controller to run the meadow, after telling the user why;
// nothing else has been set up by then. The order of the steps matters: installCallbacks uses
// controller_ without a test, and the callbacks must be in place before the account, the
// controller and the hub start, or their first changes would go unheard.
bool AppDelegate::applicationDidFinishLaunching() {
    // 1. The controller, with the GPU context every screen draws with.
    platform::Result<std::shared_ptr<wallpaper::WallpaperController>> made = makeController_(settings_);
    // Two failures end here: an error from the maker, and a success that carries a null pointer.
    // The log tells them apart, while the user sees the same message for both.
    if (!made || !made.value()) {
        platform::logError(category, "The desktop meadow cannot run: " +
                                         (made ? std::string("no controller was made") : made.error().message));
        if (showAlert) showAlert(noGpuMessage());
        return false;
    }
    controller_ = std::move(made.value());

    // 2. The tray icon and the shared-pasture menu; the tray's menu stands in for the main menu, which a Linux
    // desktop has no bar for.
    installStatusItem();
    tellStoreNotices();

    // 4 to 6. The hub's, the controller's and the account's callbacks; the account starts.
    installCallbacks();
    Commerce::shared().start();
    DockIconChoice::shared().refresh();

    // 7.
    controller_->start();
    CircleHub::shared().start();

    // 8.
    openFirstWindow();
    explainHostPlatform();
    return true;
}

// Builds the tray icon, its context menu, the shared-pasture menu and the hooks between them and
// the friends popover. The icon is shown last, when a click already finds everything connected.
void AppDelegate::installStatusItem() {
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    statusItem_->setObjectName("Fernlow.CloudLamb");
    menuLamb_.attach(statusItem_.get());

    friends_.onVisibilityChange = [weak = std::weak_ptr<AppDelegate*>(self_)](bool visible) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->menuLamb_.setFriendsVisible(visible);
        // A pair joined from the popover offers the startup hint once the popover is out of the way.
        if (!visible) (*self)->checkJoinedPair();
    };

    // A left click opens the friends; the context menu holds what the menu bar and the Dock menu hold elsewhere.
    QObject::connect(statusItem_.get(), &QSystemTrayIcon::activated, context_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // Only a plain click toggles the popover; other activations, such as the
                         // one for the context menu, are passed over.
                         if (reason == QSystemTrayIcon::Trigger) toggleFriends();
                     });
    buildStatusMenu();
    statusItem_->setContextMenu(statusMenu_.get());

    refreshIcon();

    // The shared actions are filled before the menu that works through them is made.
    wireCircleActions();
    circleMenu_ = std::make_unique<CircleMenu>();
    // The shared-pasture submenu follows the settings item.
    if (QAction* desktop = statusMenu_->findChild<QAction*>("settings")) {
        // The item is found by the object name that buildStatusMenu gives it, so renaming it there
        // would leave the submenu out without a word. With the settings item at index 1, the
        // submenu goes in before index 2, the separator; a null position would append it at the
        // end.
        const QList<QAction*> items = statusMenu_->actions();
        const qsizetype at = items.indexOf(desktop);
        statusMenu_->insertMenu(at + 1 < items.size() ? items[at + 1] : nullptr, &circleMenu_->item());
    }
    // The account's invitation window joins codes through the hub and asks this menu for pair codes.
    InvitationActions::seams().join = [](const std::string& code, auto done) {
        // Translates the hub's answer into the account's own types. No result means the join
        // failed, and then the text of the current problem goes along instead.
        CircleActions::shared().join(code, [done](std::optional<CircleActions::Joined> joined) {
            if (!joined) return done(std::nullopt, CircleActions::shared().problem());
            done(*joined == CircleActions::Joined::duo ? InvitationActions::Joined::duo : InvitationActions::Joined::pasture,
                 std::nullopt);
        });
    };
    InvitationActions::seams().generatePairingCode = [](CircleMenu* menu) {
        if (menu) menu->generatePairingCode();
    };
    std::weak_ptr<AppDelegate*> weak(self_);
    circleMenu_->anchor = [weak]() -> std::optional<QPoint> {
        if (auto self = weak.lock()) return (*self)->statusAnchor();
        return std::nullopt;
    };
    circleMenu_->onBusyChange = weakly([](AppDelegate& self) {
        self.refreshMainWindow();
        self.updateOpenPopover();
    });
    // The account's busy state takes the same way as the menu's own, so the window and an open
    // popover are refreshed by one function, whichever of the two is at work.
    Commerce::shared().onBusyChange = weakly([](AppDelegate& self) {
        if (self.circleMenu_ && self.circleMenu_->onBusyChange) self.circleMenu_->onBusyChange();
    });
    friends_.onAccountPair = [weak](bool joining) {
        auto self = weak.lock();
        if (!self) return;
        AppDelegate& delegate = **self;
        // Does nothing unless the popover is still open and the menu is free, so a second click
        // cannot start another pairing over a running one. The popover closes before the menu
        // begins.
        if (!delegate.friends_.isShown() || !delegate.circleMenu_ || delegate.circleMenu_->busy()) return;
        delegate.friends_.close();
        if (joining) delegate.circleMenu_->joinPlay();
        else delegate.circleMenu_->startPlay();
    };
    friends_.onPair = [weak](const std::string& text, std::function<void(std::optional<std::string>)> answer) {
        auto self = weak.lock();
        if (!self || !(*self)->circleMenu_) {
            // The popover waits for an answer, so it gets an empty one even when the delegate or
            // the menu is gone.
            if (answer) answer(std::nullopt);
            return;
        }
        (*self)->circleMenu_->pairInPopover(text, std::move(answer));
    };
    // Tells the caller at once whether the popover can hold the pairing card: the tray icon must
    // be visible and the friend list must have an invitation part. The opening itself waits for
    // the next turn of the run loop.
    circleMenu_->openPairingCard = [weak](FriendList::Invitation::Entry entry) {
        auto self = weak.lock();
        if (!self) return false;
        AppDelegate& delegate = **self;
        if (!delegate.statusItem_ || !delegate.statusItem_->isVisible()) return false;
        if (!delegate.currentFriends().invitation) return false;
        platform::RunLoop::main().post([weak, entry] {
            auto again = weak.lock();
            if (!again) return;
            AppDelegate& later = **again;
            // The list is read anew, since the state may have changed since the card was asked
            // for. An invitation that is busy by now keeps its own entry page. An open popover is
            // updated in place; a closed one opens at the tray.
            FriendList list = later.currentFriends();
            if (list.invitation && !list.invitation->busy) list.invitation->entry = entry;
            if (later.friends_.isShown()) later.friends_.update(list);
            else if (auto anchor = later.statusAnchor()) later.friends_.show(list, *anchor);
        });
        return true;
    };

    statusItem_->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        platform::logInfo(category, "No system tray on this desktop yet; the lamb shows once one appears, and "
                                    "starting the program again opens its window");
}

void AppDelegate::explainHostPlatform() {
    platform::logInfo(category, hostPlatform.describe());
    // Said once per settings store, and only on a platform that needs it; a missing key counts as
    // not yet said.
    if (!hostPlatform.needsNotice() || settings_.d.boolean(wallpaper::HostPlatform::noticeKey).value_or(false)) return;
    // Not through the tray: the user may have none that shows messages, and the meadow is in the window anyway.
    showMainWindow();
    // showMainWindow may have brought up the welcome or an invitation instead. The key stays unset
    // then, so the next start tries again, and the text goes to the log for now.
    if (!mainWindow_ || !mainWindow_->isVisible()) {
        // The welcome comes first; the notice waits for a later start.
        platform::logWarning(category, wallpaper::HostPlatform::noticeText());
        return;
    }
    auto* notice = new QMessageBox(QMessageBox::Information, QString::fromStdString(wallpaper::HostPlatform::noticeTitle()),
                                   QString::fromStdString(wallpaper::HostPlatform::noticeTitle()),
                                   QMessageBox::Ok, &mainWindow_->window());
    notice->setObjectName("platformNotice");
    notice->setInformativeText(QString::fromStdString(wallpaper::HostPlatform::noticeText()));
    // open() returns at once, so the box lives on the heap and deletes itself when closed. The key
    // below is set as soon as the box is up, not when the user confirms it.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::WindowModal);
    notice->open();
    settings_.d.set(wallpaper::HostPlatform::noticeKey, true);
}

// Tries a desktop notification first and falls back to the tray's balloon. The key is set only
// after one of the two has taken the message; if neither can, the text goes to the log and the key
// stays unset, so a later call may try again. The answer may come after the delegate is gone,
// hence the weak token.
void AppDelegate::showNotice(const std::string& title, const std::string& text, const std::string& shownKey) {
    if (!notifications_) notifications_ = std::make_unique<platform::DesktopNotifications>();
    std::weak_ptr<AppDelegate*> weak(self_);
    notifications_->send({title, text, 15000}, [weak, title, text, shownKey](platform::Result<std::uint32_t> sent) {
        auto self = weak.lock();
        if (!self) return;
        AppDelegate& delegate = **self;
        if (sent) {
            delegate.settings_.d.set(shownKey, true);
            return;
        }
        platform::logInfo(category, sent.error().message);
        if (!delegate.statusItem_ || !QSystemTrayIcon::isSystemTrayAvailable() ||
            !QSystemTrayIcon::supportsMessages()) {
            platform::logWarning(category, text);
            return;
        }
        delegate.statusItem_->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                                          QSystemTrayIcon::Information, 15000);
        delegate.settings_.d.set(shownKey, true);
    });
}

void AppDelegate::tellStoreNotices() {
    // Notices come from the stores' own threads; each is said once, on the main thread, in the tray's balloon.
    QPointer<QObject> context = context_.get();
    platform::StoreNotice::setSink([this, context](const platform::StoreNotice& notice) {
        const StoreNoticeText said = StoreNoticeText::of(notice);
        if (!context) return;
        // The queued connection moves the work to the thread of the context object, and Qt
        // discards it if the context is destroyed before its turn. The text is built before that
        // and copied into the function, so the notice itself need not live on.
        QMetaObject::invokeMethod(
            context.data(),
            [this, said] {
                platform::logWarning(category, said.text);
                if (statusItem_ && QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
                    statusItem_->showMessage(QString::fromStdString(said.title), QString::fromStdString(said.text),
                                             QSystemTrayIcon::Warning, 20000);
                    return;
                }
                // Without a tray that shows messages the notice becomes a window. It is not modal,
                // so a notice from a store does not stop the user's work.
                auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(said.title),
                                            QString::fromStdString(said.text));
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->setModal(false);
                box->show();
            },
            Qt::QueuedConnection);
    });
}

// Fills the tray's context menu. Each action is connected through context_, so a menu event cannot
// reach the delegate after that object is destroyed. The object names are how other code finds the
// items, as installStatusItem does with the settings item.
void AppDelegate::buildStatusMenu() {
    statusMenu_ = std::make_unique<QMenu>();
    QMenu* menu = statusMenu_.get();
    QObject* context = context_.get();
    auto add = [context](QMenu* into, const std::string& title, std::function<void()> action, const char* name) {
        QAction* item = into->addAction(QString::fromStdString(title));
        item->setObjectName(name);
        QObject::connect(item, &QAction::triggered, context, std::move(action));
        return item;
    };
    add(menu, L("打开 Fernlow", "Open Fernlow"), [this] { showMainWindow(); }, "open");
    add(menu, L("桌面设置…", "Desktop settings…"), [this] { showDesktopSettings(); }, "settings");
    menu->addSeparator();
    QMenu* notes = menu->addMenu(QString::fromStdString(L("小羊传话", "Sheep Notes")));
    notes->setObjectName("notes");
    add(notes, L("打开小羊传话", "Open Sheep Notes"), [this] { showNotes(); }, "openNotes");
    notes->addMenu(wallpaper::VisitMenus::shared().menu(L("定时提醒", "Timed reminders"), "time", notes));
    notes->addMenu(wallpaper::VisitMenus::shared().menu(L("提醒朋友", "Remind a friend"), "friend", notes));
    QMenu* expressions = menu->addMenu(QString::fromStdString(L("云朵小羊 · 预览", "Cloud Lamb · Preview")));
    expressions->setObjectName("expressions");
    // The tag handed to previewExpression is the expression's index in allCloudLambs, so the two
    // stay in step when the list changes. The item that plays all passes -1, which lies outside
    // the list.
    for (std::size_t tag = 0; tag < allCloudLambs.size(); ++tag) {
        QAction* item = add(expressions, label(allCloudLambs[tag]),
                            [this, tag] { previewExpression(static_cast<int>(tag)); }, "expression");
        item->setIcon(CloudLambPainter::icon(allCloudLambs[tag]));
    }
    expressions->addSeparator();
    add(expressions, L("全部播放", "Play all"), [this] { previewExpression(-1); }, "playAll");
    // Made with an empty title; refreshPauseItem gives it its text just below.
    pauseItem_ = add(menu, {}, [this] { togglePause(); }, "pause");
    // The pause item names what it will do, read afresh each time the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, context, [this] { refreshPauseItem(); });
    refreshPauseItem();
    menu->addSeparator();
    add(menu, L("关于 Fernlow", "About Fernlow"), [this] { showAbout(); }, "about");
    add(menu, L("Fernlow 帮助", "Fernlow Help"), [this] { showHelpPage(); }, "help");
    menu->addSeparator();
    add(menu, L("退出 Fernlow", "Quit Fernlow"), [this] { quit(); }, "quit");
    TrayMnemonics::keep(*menu);
}

void AppDelegate::refreshPauseItem() {
    if (!pauseItem_) return;
    pauseItem_->setText(QString::fromStdString(settings_.paused() ? L("继续壁纸", "Resume Wallpaper")
                                                                  : L("暂停壁纸", "Pause Wallpaper")));
}

// Shows one of two small popups: the offer to start at login, or the note that the program goes on
// after its window was closed. Each has its own key and is dropped when that key is set, in
// preview or no-welcome runs, while the friends popover is open, or when no tray icon is visible.
// In the last three cases the key stays unset.
void AppDelegate::showDesktopHint(bool startup) {
    const char* key = startup ? startupHintKey : closeHintKey;
    if (settings_.d.boolean(key).value_or(false)) return;
    if (options_.previewOnly || options_.noWelcome) return;
    if (friends_.isShown() || !statusItem_ || !statusItem_->isVisible()) return;
    // With the login item already on there is nothing to offer, so the hint counts as shown and
    // the entry is not looked up for it again.
    if (startup && loginItem().status() == platform::LoginItem::Status::enabled) {
        settings_.d.set(key, true);
        return;
    }
    // One hint at a time: an earlier one closes before the next is built.
    if (desktopHint_) desktopHint_->close();
    auto* hint = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    hint->setAttribute(Qt::WA_DeleteOnClose);
    hint->setObjectName(startup ? "startupHint" : "closeHint");
    // The text gets 304 pixels, plus the margin of 16 on either side, 336 in all.
    hint->setFixedWidth(304 + 32);
    auto* stack = new QVBoxLayout(hint);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);
    auto* title = new QLabel(QString::fromStdString(startup ? L("登录时启动 Fernlow？", "Start Fernlow at login?")
                                                            : L("小羊还在这里", "Your sheep is still here")),
                             hint);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    stack->addWidget(title);
    auto* text = new QLabel(
        QString::fromStdString(
            startup ? L("登录时恢复壁纸和配对，不会打开窗口。随时可以在设置中关闭。",
                        "Restore your wallpaper and pairing at login without opening a window. Turn this off anytime "
                        "in Settings.")
                    : L("Fernlow 会在后台继续运行。点托盘图标找朋友，或再次启动 Fernlow 打开窗口。按 Ctrl+Q 退出。",
                        "Fernlow keeps running in the background. Click the tray icon for friends or start Fernlow "
                        "again to reopen the window. Press Ctrl+Q to quit.")),
        hint);
    text->setWordWrap(true);
    stack->addWidget(text);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    // The hint deletes itself when closed, by a button, by a click elsewhere or by the timer. The
    // guarded pointer turns null then, so whichever of these comes late does nothing.
    QPointer<QWidget> held(hint);
    auto* first = new QPushButton(QString::fromStdString(startup ? L("以后再说", "Not now") : L("知道了", "Got it")), hint);
    first->setObjectName("dismiss");
    QObject::connect(first, &QPushButton::clicked, hint, [held] {
        if (held) held->close();
    });
    buttons->addWidget(first);
    if (startup) {
        auto* second = new QPushButton(QString::fromStdString(L("登录时启动", "Start at login")), hint);
        second->setObjectName("startAtLogin");
        second->setDefault(true);
        QObject::connect(second, &QPushButton::clicked, hint, [held, weak = std::weak_ptr<AppDelegate*>(self_)] {
            if (held) held->close();
            auto self = weak.lock();
            if (!self) return;
            // Asked again because the entry may have been turned on while the hint was open;
            // toggleLogin would then switch it off.
            if ((*self)->loginItem().status() != platform::LoginItem::Status::enabled) (*self)->toggleLogin();
        });
        buttons->addWidget(second);
    }
    stack->addLayout(buttons);
    hint->adjustSize();
    // Tests the window's geometry, not its visibility, because the close hint appears just after
    // that window has closed.
    if (mainWindow_ && !mainWindow_->window().geometry().isEmpty()) {
        // With its window: inside the top right corner of the window it is about (the one just closed, for the
        // close hint), below the toolbar that floats there ("Sheep Notes" and the settings), and inside that window's
        // screen. A tray's place is not known on every desktop, and the pointer's is no place for it.
        const QRect frame = mainWindow_->window().frameGeometry();
        const int belowToolbar = mainWindow_->window().geometry().top() + toolbarClearance;
        // For example, a frame whose right edge is at 1200 puts a hint 336 wide at left 1200 - 16
        // - 336 = 848.
        QRect placed(QPoint(frame.right() - 16 - hint->width(), belowToolbar), hint->size());
        QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect room = screen->availableGeometry();
            // std::clamp needs a lower bound that is not above the upper one. In a room from 0 to
            // 299 a hint 336 wide would give an upper bound of -37; the inner max lifts it to 0,
            // so the hint starts at the room's left edge. The line below does the same for the
            // height.
            placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
            placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
        }
        hint->move(placed.topLeft());
    } else if (auto anchor = statusAnchor()) {
        // Under the tray icon like the progress panel, and like it inside the screen, whichever edge the tray is on.
        QScreen* screen = QGuiApplication::screenAt(*anchor);
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) hint->move(CircleProgress::place(hint->size(), *anchor, screen->availableGeometry()).topLeft());
    }
    desktopHint_ = hint;
    hint->show();
    // Shown at most once: a hint that could not show waits for a later occasion.
    if (hint->isVisible()) settings_.d.set(key, true);
    // Only the close hint has a timer; the startup offer stays until the user answers or dismisses
    // it.
    if (!startup) {
        platform::RunLoop::main().after(closeHintSeconds, [held] {
            if (held) held->close();
        });
    }
}

// Offers the startup hint once a pair has been joined and the main window is visible. The hub's
// changes, the account's changes, the window's focus and the closing of the popover all lead here,
// so it must be cheap and harmless to call often.
void AppDelegate::checkJoinedPair() {
    if (schedulingStartupHint_) return;
    const auto pairing = CircleHub::shared().pairing();
    if (!pairing || !pairing->joined()) return;
    if (!mainWindow_ || !mainWindow_->isVisible()) return;
    if (settings_.d.boolean(startupHintKey).value_or(false)) return;
    // Lets one hint wait at a time, however many changes arrive in this turn. The flag falls again
    // when the task runs, whether or not the hint is shown.
    schedulingStartupHint_ = true;
    platform::RunLoop::main().post(weakly([](AppDelegate& self) {
        self.schedulingStartupHint_ = false;
        // A turn later the pair may have ended, the window may have closed or the popover may have
        // opened, so the conditions are tested again. If the popover is in the way, its closing
        // calls checkJoinedPair once more.
        const auto still = CircleHub::shared().pairing();
        if (!self.mainWindow_ || !self.mainWindow_->isVisible() || self.friends_.isShown()) return;
        if (!still || !still->joined()) return;
        self.showDesktopHint(true);
    }));
}

void AppDelegate::togglePause() {
    // The setting changes first, because the icon and the menu item read it back to decide what to
    // show.
    settings_.setPaused(!settings_.paused());
    refreshIcon();
    refreshPauseItem();
    if (controller_) controller_->evaluate();
    refreshMainWindow();
}

std::string AppDelegate::version() { return FERNLOW_VERSION; }

std::string AppDelegate::versionLine() { return L("版本 {0}", "Version {0}", version()); }

void AppDelegate::showAbout() {
    QMessageBox about;
    about.setObjectName("about");
    about.setWindowTitle(QString::fromStdString(L("关于 Fernlow", "About Fernlow")));
    about.setIconPixmap(QPixmap::fromImage(CloudLambPainter::draw(CloudLamb::idle, 64)));
    // The text is HTML, so the name and the version are escaped before they are put into it.
    about.setText(QStringLiteral("<b>%1</b><br><small>%2</small>")
                      .arg(QString::fromStdString(L("Fernlow", "Fernlow")).toHtmlEscaped(),
                           QString::fromStdString(versionLine()).toHtmlEscaped()));
    about.setInformativeText(QString::fromStdString(L("把一朵云拉下来，它就变成一只小羊。",
                                                      "Pull down a cloud and it becomes a sheep.")));
    about.setStandardButtons(QMessageBox::Ok);
    about.activateWindow();
    about.exec();
}

std::optional<std::string> AppDelegate::helpPage() const { return PasturePanel::helpPage(settings_); }

void AppDelegate::showHelpPage() {
    if (auto page = helpPage()) QDesktopServices::openUrl(QUrl(QString::fromStdString(*page)));
}

void AppDelegate::showDesktopSettings() {
    showMainWindow();
    // showMainWindow may have shown the welcome instead; the settings are then not opened over it.
    if (!welcome_ && mainWindow_) mainWindow_->showSettings();
}

// The note goes where the user can see it: into the main window if that is visible, into the
// window opened for it if the meadow lives only there, and otherwise straight onto the desktop.
void AppDelegate::showNotes() {
    if (!controller_) return;
    if (mainWindow_ && mainWindow_->isVisible()) {
        mainWindow_->writeNote();
    } else if (controller_->windowOnly()) {
        showMainWindow();
        if (mainWindow_) mainWindow_->writeNote();
    } else {
        controller_->writeNoteOnDesktop();
    }
}

void AppDelegate::previewExpression(int tag) {
    std::optional<CloudLamb> selection;
    // A tag outside the list, such as the -1 of the play-all item, leaves the selection empty, and
    // an empty selection plays all expressions.
    if (tag >= 0 && tag < static_cast<int>(allCloudLambs.size())) selection = allCloudLambs[static_cast<std::size_t>(tag)];
    menuLamb_.previewExpressions(selection);
}

// Connects the hub, the controller, the note pasture, the account and the application's state to
// the delegate. It must run after controller_ is set and before the services start. These objects
// keep the functions, so the ones that need the delegate take it through the weak token, and the
// destructor empties their places.
void AppDelegate::installCallbacks() {
    std::weak_ptr<AppDelegate*> weak(self_);
    CircleHub& hub = CircleHub::shared();
    hub.onSharedTheme = [weak](const scene::Theme& theme) {
        auto self = weak.lock();
        if (!self) return;
        AppDelegate& delegate = **self;
        // The scene came from the room, so it is passed on as remote and switchScene does not send
        // it back. A scene that is already up is left alone, which spares a needless switch.
        if (!delegate.controller_ || delegate.controller_->theme() != theme)
            delegate.switchScene(theme, std::nullopt, true);
    };
    hub.onChange = weakly([](AppDelegate& self) {
        self.checkJoinedPair();
        if (self.circleMenu_) self.circleMenu_->hubChanged();
        self.refreshMainWindow();
        self.refreshIcon();
        self.updateOpenPopover();
    });

    controller_->onlineCompanions = [] { return CircleHub::shared().onlineCompanions(); };

    // The note bar and the visit menus reach the pasture through these hooks; the hub lives for the process.
    wallpaper::NotePasture& notes = wallpaper::NotePasture::shared();
    notes.writingPartner = []() -> std::optional<wallpaper::NotePasture::Partner> {
        auto partner = CircleHub::shared().writingPartner();
        if (!partner) return std::nullopt;
        return wallpaper::NotePasture::Partner{partner->id, partner->name};
    };
    notes.inPasture = [] { return CircleHub::shared().isInPasture(); };
    notes.inPair = [] { return CircleHub::shared().mode().kind == circle::CircleHub::ModeKind::play; };
    notes.sendDrawing = [](const circle::GlassDrawing& drawing, const std::string& to) {
        return CircleHub::shared().sendDrawing(drawing.bytes(), to);
    };
    notes.snapshot = [] { return CircleHub::shared().snapshot(); };
    notes.canSendVisit = [](const std::string& id) { return CircleHub::shared().canSendVisit(id); };
    notes.sendVisit = [](circle::VisitReason reason, const std::string& to) {
        CircleHub::shared().sendVisit(reason, to);
    };
    controller_->onStatusChange = weakly([](AppDelegate& self) { self.refreshMainWindow(); });
    controller_->onAnimalTouch = weakly([](AppDelegate& self) { self.menuLamb_.react(CloudLamb::happy); });

    // The account's change reaches the controller even when the delegate is gone, which it keeps alive for that.
    Commerce::shared().changed = [weak, controller = controller_] {
        DockIconChoice::shared().refresh();
        controller->evaluate();
        CircleHub::shared().accessChanged();
        auto self = weak.lock();
        if (!self) return;
        AppDelegate& delegate = **self;
        delegate.checkJoinedPair();
        delegate.updateOpenPopover();
        if (delegate.mainWindow_) delegate.mainWindow_->accessChanged();
        delegate.refreshMainWindow();
    };

    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, context_.get(), [this](Qt::ApplicationState state) {
        // Any state other than active counts as resigning, be it inactive, hidden or suspended;
        // the preview in the main window stops and resumes with it.
        if (state == Qt::ApplicationActive) applicationDidBecomeActive();
        else applicationWillResignActive();
    });
}

void AppDelegate::openFirstWindow() {
    // The choice rests on a stored web sign-in, the launch options and whether the welcome is
    // still due. It is also kept in firstWindow_. A start that chooses none opens nothing and
    // leaves the program in the tray.
    firstWindow_ = LaunchRules::chooseFirstWindow(pendingHandoff_.has_value(), options_, settings_.needsWelcome());
    switch (*firstWindow_) {
    case LaunchRules::FirstWindow::continueHandoff: continueWebLogin(); break;
    case LaunchRules::FirstWindow::none: break;
    case LaunchRules::FirstWindow::welcome: showWelcome(false); break;
    case LaunchRules::FirstWindow::mainWindow: showMainWindow(); break;
    }
}

// Takes over the arguments of a later start of the program: links go to open(), and a start
// without links just brings up the window. The window has to be up before the activation token is
// used, so that there is something to bring forward.
void AppDelegate::handOver(const std::vector<std::string>& arguments) {
    LaunchOptions later = LaunchOptions::parse(arguments);
    if (!later.urls.empty()) open(later.urls);
    else applicationShouldHandleReopen();
    // The later start's token lets the window it asked for come forward over the window the user is in.
    if (later.activationToken.empty()) return;
    // The welcome comes before the main window, as it does in showMainWindow; with neither visible
    // there is nothing to activate. A widget has no window handle until its native window exists,
    // hence the second test below.
    QWidget* shown = welcome_ && welcome_->window().isVisible()         ? &welcome_->window()
                     : mainWindow_ && mainWindow_->window().isVisible() ? &mainWindow_->window()
                                                                        : nullptr;
    if (shown && shown->windowHandle()) platform::QtUrlHandoff::activate(shown->windowHandle(), later.activationToken);
    // The later start's launcher waits for its own sequence to end, and Qt, whose first window has long been
    // shown, will not end it.
    platform::X11StartupNotice::endOnApplicationDisplay(later.activationToken);
}

void AppDelegate::applicationShouldHandleReopen() { showMainWindow(); }

void AppDelegate::applicationWillResignActive() {
    if (mainWindow_) mainWindow_->suspendPreview();
}

void AppDelegate::applicationDidBecomeActive() {
    if (mainWindow_) mainWindow_->syncPreview();
}

void AppDelegate::applicationWillTerminate() {
    // May be called more than once; the goodbye and the stop happen the first time only. The hub
    // says goodbye while the controller still runs.
    if (terminated_) return;
    terminated_ = true;
    CircleHub::shared().goodbye();
    if (controller_) controller_->stop();
}

void AppDelegate::quit() {
    // exit() rather than quit(): quit() is ignored until the main loop runs, and the alert of the launch runs a loop
    // of its own, which has to end too.
    QCoreApplication::exit(0);
}

void AppDelegate::open(const std::vector<std::string>& urls) {
    // Takes exactly one link that DesktopHandoff can read, and nothing in a preview run. If the
    // controller does not exist yet, the hand-off stays in pendingHandoff_ and openFirstWindow
    // continues it at the end of the launch.
    if (urls.size() != 1) return;
    std::optional<DesktopHandoff> handoff = DesktopHandoff::make(urls.front());
    if (!handoff) return;
    if (options_.previewOnly) return;
    pendingHandoff_ = std::move(handoff);
    if (controller_) continueWebLogin();
}

void AppDelegate::continueWebLogin() {
    if (!pendingHandoff_) return;
    // Moved out and cleared before anything is shown, so one hand-off starts one sign-in, even if
    // a step below leads back here.
    DesktopHandoff handoff = std::move(*pendingHandoff_);
    pendingHandoff_.reset();
    // Chooses where the user will see the sign-in: in an invitation window that is already open,
    // in a new one while the welcome is still due, or else in the account pane of the main window.
    if (circleMenu_ && circleMenu_->invitationVisible()) {
        circleMenu_->openBrindo();
    } else if ((welcome_ || settings_.needsWelcome()) && circleMenu_) {
        circleMenu_->openBrindo();
        if (circleMenu_->invitationVisible()) {
            // The welcome steps aside while the invitation is open and comes back when that
            // closes, unless it is no longer needed by then. showMainWindow also looks at this
            // callback to tell that the welcome is waiting behind an invitation.
            if (welcome_) welcome_->window().hide();
            circleMenu_->afterInvitationClosed = weakly([](AppDelegate& self) {
                if (self.welcome_ || self.settings_.needsWelcome()) self.showWelcome(false);
            });
        } else {
            showMainWindow();
        }
    } else {
        showMainWindow();
        // The sign-in shows where it lands: the account pane of the settings.
        if (mainWindow_) {
            PasturePanel& panel = mainWindow_->panel();
            panel.setConnection(false);
            panel.setShowingAccount(true);
            panel.setShowingSettings(true);
        }
    }
    Commerce::shared().signInFromWeb(handoff, weakly([](AppDelegate& self) {
        // The sign-in ends some time later, so it looks at where the user is now. The main window
        // is raised only if the account pane is still showing; someone who has moved on is not
        // disturbed.
        if (self.circleMenu_ && self.circleMenu_->invitationVisible()) {
            self.circleMenu_->openBrindo();
        } else if (self.mainWindow_ && self.mainWindow_->isVisible()) {
            PasturePanel& panel = self.mainWindow_->panel();
            if (panel.showingSettings() && panel.showingAccount()) {
                self.mainWindow_->window().raise();
                self.mainWindow_->window().activateWindow();
            }
        }
    }));
}

// The way to the main window, with a gate before it. A visible invitation that the welcome waits
// for comes first, then an open welcome, then a welcome that is still due. Only past these is the
// window made, once, and shown. Callers must therefore not take for granted that mainWindow_
// exists or is visible afterwards.
void AppDelegate::showMainWindow() {
    if (circleMenu_ && circleMenu_->afterInvitationClosed && circleMenu_->invitationVisible()) {
        circleMenu_->openBrindo();
        return;
    }
    if (welcome_) {
        welcome_->show();
        return;
    }
    if (settings_.needsWelcome()) {
        showWelcome(false);
        return;
    }
    if (!controller_) return;
    if (!mainWindow_) {
        if (!circleMenu_) return;
        mainWindow_ = std::make_unique<MainWindow>(*controller_, settings_, *circleMenu_);
        mainWindow_->onQuit = weakly([](AppDelegate& self) { self.quit(); });
        mainWindow_->onClosed = weakly([](AppDelegate& self) { self.showDesktopHint(false); });
        mainWindow_->onFocus = weakly([](AppDelegate& self) { self.checkJoinedPair(); });
        PasturePanel& panel = mainWindow_->panel();
        std::weak_ptr<AppDelegate*> weak(self_);
        // The handler keeps the controller of this moment; it does nothing once the delegate is gone.
        panel.perform = [weak, controller = controller_](const PasturePanel::Action& action) {
            if (auto self = weak.lock()) (*self)->perform(action, controller);
        };
        // Read afresh from the login item at each ask, so the switch follows the entry and not a
        // stored copy. Without a delegate it reads as off.
        panel.loginEnabled = [weak] {
            auto self = weak.lock();
            return self && (*self)->loginItem().status() == platform::LoginItem::Status::enabled;
        };
    }
    mainWindow_->show();
}

// Opens the welcome, or brings an open one forward and ignores dressOnly in that case. With
// dressOnly the flow is for the sheep's outfit, and finishWelcome leaves out the greeting at its
// end.
void AppDelegate::showWelcome(bool dressOnly) {
    if (welcome_) {
        welcome_->show();
        return;
    }
    if (!controller_) return;
    // Noted now and carried into the finish, because finishWelcome itself marks the user as
    // welcomed.
    bool firstRun = settings_.needsWelcome();
    scene::SheepLook look = settings_.sheepLook().value_or(scene::SheepLook{});
    // The flow starts from the scene the gallery shows, which may not be the one on the desktop.
    const scene::Theme start = mainWindow_ ? mainWindow_->panel().selection() : controller_->theme();
    welcome_ = std::make_shared<WelcomeWindow>(controller_->gpu(), look, start, dressOnly);
    // The raw pointer is only compared, never followed. A callback from a window that welcome_ no
    // longer holds is recognised by it and ignored.
    WelcomeWindow* window = welcome_.get();
    std::weak_ptr<AppDelegate*> weak(self_);
    welcome_->onClose = [weak, window] {
        auto self = weak.lock();
        if (!self || (*self)->welcome_.get() != window) return;
        // Closing runs inside the window's own event; it is let go of on the next turn.
        std::shared_ptr<WelcomeWindow> closing = std::move((*self)->welcome_);
        platform::RunLoop::main().post([closing] {});
    };
    welcome_->onFinish = [weak, window, firstRun, dressOnly](const WelcomeFlow& flow) {
        auto self = weak.lock();
        if (!self || (*self)->welcome_.get() != window) return;
        (*self)->finishWelcome(flow, firstRun, dressOnly);
    };
    welcome_->show();
}

void AppDelegate::finishWelcome(const WelcomeFlow& flow, bool firstRun, bool dressOnly) {
    // The new look is stored before the hub, the controller and the window are told that it
    // changed.
    settings_.setSheepLook(flow.look());
    CircleHub::shared().outfitChanged();
    if (firstRun) {
        settings_.setAwaitingApply(controller_->windowOnly());
        // Must come before showMainWindow, which would otherwise find the welcome still due and
        // open it again. For the same reason the welcome is closed before that call: while
        // welcome_ is set, showMainWindow shows it instead.
        settings_.setWelcomed(true);
    }
    controller_->updateCompanion();
    if (mainWindow_) mainWindow_->updateCompanion();
    // On the first run the chosen scene is put up at once. Later runs only select it in the
    // gallery, further down, and leave the scene on the desktop to the user's apply.
    if (firstRun && flow.choice()) switchScene(*flow.choice(), std::nullopt, false);
    if (welcome_) welcome_->close();
    showMainWindow();
    // Opens on the next turn, after this finish, which runs inside a callback of the welcome, has
    // returned.
    if (flow.inviteAfterWelcome()) {
        platform::RunLoop::main().post(weakly([](AppDelegate& self) {
            if (self.circleMenu_) self.circleMenu_->openBrindo();
        }));
    }
    if (!firstRun && flow.choice() && mainWindow_) mainWindow_->panel().select(*flow.choice());
    if (!dressOnly && mainWindow_) {
        mainWindow_->panel().setGreeting(flow.landed() ? L("刚才那朵云，成了你的小羊。", "That cloud is your sheep now.")
                                                       : L("小羊来啦", "Your sheep is here"));
    }
}

// Puts a scene up on the controller and brings the panel, the icon and the window in line with it.
// prepared may carry a scene that is already built for this theme; without it the controller gets
// the theme alone. remote marks a scene that came from the shared room.
void AppDelegate::switchScene(const scene::Theme& theme, const std::optional<wallpaper::SceneSource>& prepared,
                              bool remote) {
    if (!controller_) return;
    // The room's members hear of a local choice; one that came from the room is not sent back. Without this the
    // room would announce its own scene again and take the user's choice back.
    if (!remote) {
        if (const auto& room = CircleHub::shared().flock()) room->choose(theme);
    }
    controller_->setTheme(theme, prepared);
    const bool visible = mainWindow_ && mainWindow_->isVisible();
    if (visible && mainWindow_->panel().selection() != theme) mainWindow_->panel().select(theme);
    refreshIcon();
    refreshMainWindow();
    // The tip is for someone who does not have the main window in view. It appears once per theme,
    // and never for the plain pasture.
    if (visible) return;
    if (settings_.hasShownTip(theme) || theme.kind == scene::Theme::Kind::pasture) return;
    // The flag is set before the tip is scheduled, so two quick switches show it once.
    settings_.markTipShown(theme);
    platform::RunLoop::main().after(tipDelay, weakly([theme](AppDelegate& self) {
        if (self.showWarning) self.showWarning(tipTitle(theme), tipText(theme));
    }));
}

std::string AppDelegate::tipTitle(const scene::Theme& theme) {
    // There are tips for two scenes only. switchScene turns the pasture away earlier, so whatever
    // is not Christmas gets the summer night's words, here and in tipText.
    return theme.kind == scene::Theme::Kind::christmas ? L("平安夜", "Christmas Eve") : L("夏夜", "A Summer Night");
}

std::string AppDelegate::tipText(const scene::Theme& theme) {
    if (theme.kind == scene::Theme::Kind::christmas) {
        return L("• 点一下睡着的小羊：它会醒来，抖掉身上的雪。按住拖动，可以把它抱到别处。\n"
                 "• 拉一下冷杉再松手：枝上的雪会落下来。\n"
                 "• 把树顶的星星拖到小羊身上：它会戴一会儿。\n"
                 "• 在雪地里滚雪球。滚得够大时，会有一只小羊羔爬出来。",
                 "• Click a sleeping sheep: it wakes and shakes off the snow. Press and drag to lift it somewhere "
                 "else.\n• Pull the fir and let go: the snow comes down off its boughs.\n• Drag the star from the "
                 "treetop onto a sheep: it wears it for a while.\n• Roll the snowball through the snow. Once it is "
                 "big enough, a lamb climbs out.");
    }
    return L("• 按住一颗星星，把它拉下来，在草地上松手：它会变成一只萤火虫。\n"
             "• 在天空里松手，星星就留在你放下的地方。\n"
             "• 点一下萤火虫，它会飞上去，重新变成星星。",
             "• Press a star, pull it down and let go over the meadow: it becomes a firefly.\n• Let go in the sky "
             "and the star stays where you put it.\n• Click a firefly and it rises to become a star again.");
}

// Carries out what the user chose in the panel. The controller handed in is the one the panel was
// made with and serves only the apply action; the others work on controller_.
void AppDelegate::perform(const PasturePanel::Action& action,
                          const std::shared_ptr<wallpaper::WallpaperController>& controller) {
    using Kind = PasturePanel::Action::Kind;
    // Called after a setting was changed, so that the controller judges the new value and the
    // window then shows the outcome.
    auto evaluateAndRefresh = [this] {
        if (controller_) controller_->evaluate();
        refreshMainWindow();
    };
    switch (action.kind) {
    case Kind::quality:
        settings_.setQuality(action.quality);
        evaluateAndRefresh();
        break;
    case Kind::pause: togglePause(); break;
    case Kind::interaction:
        settings_.setInteractive(!settings_.interactive());
        evaluateAndRefresh();
        break;
    case Kind::menuBar:
        if (!controller_) break;
        // Flips the state that the desktop picture reports now, not a stored wish.
        controller_->setDesktopFollows(!controller_->desktopPicture().enabled());
        refreshMainWindow();
        break;
    case Kind::login: toggleLogin(); break;
    case Kind::reset: resetFlock(); break;
    case Kind::apply: apply(controller); break;
    case Kind::notes:
        if (mainWindow_) mainWindow_->writeNote();
        break;
    case Kind::expressions: menuLamb_.previewExpressions(std::nullopt); break;
    case Kind::about: showAbout(); break;
    case Kind::welcome: showWelcome(false); break;
    case Kind::dress: showWelcome(true); break;
    }
}

void AppDelegate::apply(const std::shared_ptr<wallpaper::WallpaperController>& controller) {
    if (!mainWindow_) return;
    PasturePanel& panel = mainWindow_->panel();
    // While the preview is still being prepared an apply does nothing; the user has to ask again.
    if (panel.previewPending()) return;
    const scene::Theme selection = panel.selection();
    std::optional<wallpaper::SceneSource> prepared = mainWindow_->preparedScene();
    // The prepared scene may belong to an earlier selection. It is used only when its theme
    // matches; otherwise the scene is put up from the theme alone.
    if (prepared && prepared->theme != selection) prepared.reset();
    switchScene(selection, prepared, false);
    if (controller) controller->activateDesktop(prepared);
    showDesktopHint(true);
    // Applying a scene ends a pause, since the user would otherwise see the new wallpaper stand
    // still. The icon and the menu item are refreshed after the setting, as in togglePause.
    if (settings_.paused()) {
        settings_.setPaused(false);
        refreshIcon();
        refreshPauseItem();
        if (controller_) controller_->evaluate();
    }
    if (mainWindow_) mainWindow_->refresh();
}

void AppDelegate::resetFlock() {
    // In a shared flock room everyone's flock starts a new generation, and the hosts follow the room.
    if (const auto& room = CircleHub::shared().flock()) {
        room->reset();
        return;
    }
    // Outside a room the reset is local: the controller's flocks first, then the one in the main
    // window, if there is such a window.
    if (controller_) controller_->resetFlocks();
    if (mainWindow_) mainWindow_->reset();
}

// A click on the tray icon closes an open popover and opens a closed one with a freshly read list.
void AppDelegate::toggleFriends() {
    if (friends_.isShown()) {
        friends_.close();
        return;
    }
    if (auto anchor = statusAnchor()) friends_.show(currentFriends(), *anchor);
}

FriendList AppDelegate::currentFriends() const {
    // The example group the window shows to someone who shares no pasture is what the popover shows too.
    if (!CircleHub::shared().isInPasture() && mainWindow_ && mainWindow_->isVisible() &&
        mainWindow_->panel().showingExample())
        return CompanionExample::preview();
    FriendList list = FriendList::live(CircleActions::shared(), circleMenu_ && circleMenu_->busy(),
                                       platform::RunLoop::main().clock().now());
    // The invitation field takes links only while someone is signed in to an account.
    if (list.invitation) list.invitation->acceptsLinks = Commerce::shared().account().has_value();
    return list;
}

// Works out the lamb's state from the connection, the unopened visits and the pause, and builds
// the text that goes with it. Call it after any of these or the scene has changed; nothing here
// watches them.
void AppDelegate::refreshIcon() {
    CircleHub& hub = CircleHub::shared();
    CloudLamb state = cloudLambStatus(hub.reconnecting(), hub.unopenedVisits() > 0, settings_.paused());
    std::vector<std::string> parts;
    parts.push_back(L("Fernlow", "Fernlow"));
    if (controller_) parts.push_back(controller_->theme().sceneTitle());
    switch (state) {
    case CloudLamb::visit: parts.push_back(L("有人来过", "Someone came by")); break;
    case CloudLamb::sleep: parts.push_back(L("已暂停", "Paused")); break;
    case CloudLamb::reconnecting: parts.push_back(L("正在重新连接", "Reconnecting")); break;
    case CloudLamb::idle:
    case CloudLamb::happy:
    case CloudLamb::wink: break;
    }
    std::string description;
    for (const std::string& part : parts) {
        // Empty parts are left out, so no separator stands alone. A paused pasture reads as the
        // name, the scene's title and "Paused" with " · " between them; an idle one ends after the
        // title.
        if (part.empty()) continue;
        if (!description.empty()) description += " · ";
        description += part;
    }
    menuLamb_.update(state, description);
}

void AppDelegate::refreshMainWindow() {
    if (mainWindow_) mainWindow_->refresh();
}

void AppDelegate::updateOpenPopover() {
    // A closed popover needs no update, since opening it reads the list anew.
    if (friends_.isShown()) friends_.update(currentFriends());
}

// Gives the middle of the tray icon's lower edge: an icon 24 by 24 at (100, 0) gives (111, 23).
// Where the desktop does not tell the icon's place, the pointer's position stands in, which after
// a click on the tray is close to it. A point therefore comes back either way.
std::optional<QPoint> AppDelegate::statusAnchor() const {
    if (statusItem_) {
        QRect place = statusItem_->geometry();
        if (place.isValid() && !place.isEmpty()) return QPoint(place.center().x(), place.bottom());
    }
    return QCursor::pos();
}

} // namespace fernlow::app
