#pragma once

#include "App/Circle/FriendList.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fernlow::app {

class FriendCard;
class PopoverWindow;

// The small panel that unfolds from the tray icon with the friend card: the pasture's friends with their
// presence, or the invitation card. It hangs under the icon (over it when the tray is at the bottom of the screen),
// draws its own rounded backdrop, and closes on a click outside, Escape, or a change of the screens. It holds no
// pasture logic: the application gives it lists to show and wires its callbacks to the shared-pasture menu. Main
// thread only; it lives for the whole process.
class FriendsPopover {
public:
    // The gap between the icon and the card.
    static constexpr int gap = 5;
    static constexpr int radius = 30;

    FriendsPopover();
    ~FriendsPopover();
    FriendsPopover(const FriendsPopover&) = delete;
    FriendsPopover& operator=(const FriendsPopover&) = delete;

    // Opens under the anchor (the bottom centre of the tray icon on screen); does nothing when already shown.
    void show(const FriendList& list, QPoint anchor);
    void close();
    // Shows the list in the open popover, placed and sized for it; does nothing while closed.
    void update(const FriendList& list);
    bool isShown() const { return shown_; }
    const FriendList& list() const { return list_; }
    FriendCard& card() const;
    QRect frame() const;

    // Where a popover of the content size goes for the anchor on a screen with that visible frame.
    static QRect place(FriendList::Size size, QPoint anchor, QRect visible);
    // The card's scale at a point of its unfold (0 folded to the icon's width, 1 at its size).
    static double unfoldScale(double progress, double iconWidth, double cardWidth);
    // How far the opening spring has gone after t seconds (0 to about 1, with a small overshoot).
    static double spring(double t);
    // How long the opening spring takes to settle.
    static constexpr double springSeconds = 0.35;
    // The unfold in progress (1 when the card stands at its size).
    double unfolding() const;

    std::function<void(bool visible)> onVisibilityChange;
    std::function<void(bool joining)> onAccountPair;
    // An empty text asks for a new code, any other joins with it; answers an error text, or none on success.
    std::function<void(const std::string& text, std::function<void(std::optional<std::string>)> answer)> onPair;
    // Whether the account session is signed in; the account's own pairing flow is offered only then.
    std::function<bool()> signedIn;

private:
    void hidden();
    void showCard();
    void stopFades();
    void prepareWindow(bool compositor);
    void prerender();
    void animateUnfold(bool opening);
    void veil(bool veiled);
    QPixmap grabVeiled();

    std::unique_ptr<PopoverWindow> window_;
    FriendCard* card_ = nullptr;
    FriendList list_;
    QPoint anchor_;
    bool shown_ = false;
    std::shared_ptr<FriendsPopover*> ticket_;
};

} // namespace fernlow::app
