#pragma once

#include "App/FriendList.h"
#include "App/PlaceholderWindow.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::app {

// The popover under the tray icon with the user's friends. The list is not built yet: the popover opens, says so,
// and closes again when the user clicks elsewhere, telling its owner both times.
class FriendsPopover {
public:
    FriendsPopover();
    ~FriendsPopover();
    FriendsPopover(const FriendsPopover&) = delete;
    FriendsPopover& operator=(const FriendsPopover&) = delete;

    // Opens next to the point (the tray icon's place on screen, or the pointer); does nothing when already shown.
    void show(const FriendList& list, QPoint anchor);
    void close();
    void update(const FriendList& list);
    bool isShown() const { return shown_; }

    std::function<void(bool visible)> onVisibilityChange;
    std::function<void(bool joining)> onAccountPair;
    // A code or invitation link typed in the popover; answers an error text, or none on success.
    std::function<void(const std::string& text, std::function<void(std::optional<std::string>)> answer)> onPair;

private:
    void hidden();

    std::unique_ptr<PlaceholderWindow> window_;
    FriendList list_;
    bool shown_ = false;
};

} // namespace fernlow::app
