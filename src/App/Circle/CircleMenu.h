#pragma once

#include "App/Circle/CircleActions.h"
#include "App/Circle/CircleAlert.h"
#include "App/Circle/FriendList.h"

#include <QMenu>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace fernlow::app {

class CircleProgress;

// The one controller through which the menus reach the shared pasture: the "Shared Pasture" submenu, rebuilt from
// the hub every time it opens, and every pairing and pasture flow behind its items, the friends popover and the
// companion panel. It carries the two busy flags the flows share and the partner-invitation window. Main thread
// only; it lives for the whole process.
class CircleMenu {
public:
    CircleMenu();
    explicit CircleMenu(CircleActions& actions);
    ~CircleMenu();
    CircleMenu(const CircleMenu&) = delete;
    CircleMenu& operator=(const CircleMenu&) = delete;

    // The "Shared Pasture" submenu.
    QMenu& item() const { return *menu_; }
    void rebuild();
    // The hub changed: an open submenu is rebuilt in place, so its status lines (a friend's mood and presence,
    // the link) follow at once; it is left alone while one of its own submenus is open under the pointer.
    void hubChanged();

    // A relay, pairing, hub or account operation runs.
    bool busy() const;
    bool relayBusy() const { return relayBusy_; }
    bool pairingBusy() const { return pairingBusy_; }
    bool invitationVisible() const;
    QWidget* invitationWindow() const { return invitationWindow_.get(); }
    // What the menu reads of the hub and the account, as the program's start-up filled it.
    const CircleActions& actions() const { return actions_; }

    // The join item's title: the account's link-or-code wording when signed in.
    static std::string joinTitle(const CircleActions& actions = CircleActions::shared());
    static std::string brindoTitle(const CircleActions& actions = CircleActions::shared());
    // What an operation answers when the pasture cannot be reached at all.
    static std::string unavailable();
    // "just now", minutes or hours between the date and now.
    static std::string ago(double date, double now);

    // Pairs and codes.
    void openBrindo();
    void startPlay();
    void generatePairingCode();
    void copyPlay();
    void joinPlay();
    // The friends popover's pairing: an empty text asks for the own code, any other text joins with it. Answers a
    // message for the popover's card, or none.
    void pairInPopover(const std::string& text, std::function<void(std::optional<std::string>)> answer);
    void stopPlay();

    // Pastures.
    void startRelay();
    void start();
    void joinFromClipboard();
    void leave();
    void rename();

    // Items that need no dialog.
    void pickMood(const std::string& word);
    void toggleReceipts();
    void poke(const std::string& member);

    // Run once on the main loop after the partner-invitation window has closed.
    std::function<void()> afterInvitationClosed;
    // Where the menu's panels go: the bottom centre of the tray icon on screen.
    std::function<std::optional<QPoint>()> anchor;
    std::function<void()> onBusyChange;
    // Asks the shell to open that side of the friends popover's invitation card; true when it will.
    std::function<bool(FriendList::Invitation::Entry)> openPairingCard;
    // Shows the flows' alerts; the modal Qt alert unless a test sets its own.
    CircleAlert::Presenter present = CircleAlert::runModal;

    // The invitation window closed (its close event, or a test).
    void invitationClosed(QWidget* window);

private:
    void add(const std::string& title, void (CircleMenu::*action)());
    void status(const std::string& title);
    QMenu* submenu(const std::string& title);
    void setRelayBusy(bool on);
    void setPairingBusy(bool on);
    double now() const;
    std::optional<QPoint> anchorPoint() const;
    CircleAlert::Answer alert(const std::string& message, const std::string& informative = {},
                              std::vector<std::string> buttons = {});
    void showInvitation(bool joining);
    void showPairingCode();
    void createPair(std::function<void(platform::Result<void>)> done);
    void requestRoom(int retries, std::function<void(platform::Result<void>)> done);
    void invite(const CircleActions::Share& share);
    void failed(const std::string& title);
    std::shared_ptr<CircleProgress> progress(const std::string& title, std::vector<std::string> steps,
                                             const std::optional<std::string>& note);

    CircleActions& actions_;
    std::unique_ptr<QMenu> menu_;
    std::vector<std::unique_ptr<QMenu>> submenus_;
    bool relayBusy_ = false;
    bool pairingBusy_ = false;
    std::unique_ptr<QWidget> invitationWindow_;
    std::unique_ptr<QObject> invitationWatch_;
    std::shared_ptr<CircleMenu*> ticket_;
};

} // namespace fernlow::app
