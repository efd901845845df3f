#pragma once

#include "App/FriendList.h"

#include <QMenu>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace fernlow::app {

// The shared-pasture menu and its flows. Shared pastures are not built yet: the menu says so and its operations
// answer that they are not available, so that the application is wired as it will stay. Main thread only.
class CircleMenu {
public:
    CircleMenu();
    ~CircleMenu();
    CircleMenu(const CircleMenu&) = delete;
    CircleMenu& operator=(const CircleMenu&) = delete;

    // The "Shared Pasture" item's submenu, kept up to date by the menu itself.
    QMenu& item() const { return *menu_; }
    // A relay, pairing, hub or account operation runs.
    bool busy() const { return false; }
    bool invitationVisible() const { return false; }
    // Opens the invitation window, or brings it forward.
    void openBrindo();
    // A code or invitation link typed in the friends popover; answers an error text, or none on success.
    void pairInPopover(const std::string& text, std::function<void(std::optional<std::string>)> answer);
    void startPlay();
    void joinPlay();

    // The text every operation answers until shared pastures exist.
    static std::string unavailable();

    std::function<void()> afterInvitationClosed;
    // Where the menu's panels and alerts are placed: the tray icon's place on screen.
    std::function<std::optional<QPoint>()> anchor;
    std::function<void()> onBusyChange;
    // Whether the friends popover will show that card; when not, the menu shows its own alert.
    std::function<bool(FriendList::Invitation::Entry)> openPairingCard;

private:
    std::unique_ptr<QMenu> menu_;
};

} // namespace fernlow::app
