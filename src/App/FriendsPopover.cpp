#include "App/FriendsPopover.h"

#include "Scene/Base/Text.h"

#include <QGuiApplication>
#include <QScreen>

namespace fernlow::app {

using scene::L;

FriendsPopover::FriendsPopover() {
    window_ = std::make_unique<PlaceholderWindow>(L("朋友", "Friends"),
                                                  L("朋友列表还没有做好。", "The friends list is not built yet."),
                                                  nullptr, Qt::Popup);
    window_->setObjectName("friends");
    // A click on the tray icon that closes the popover must not open it again at once.
    window_->setAttribute(Qt::WA_NoMouseReplay);
    window_->onHidden = [this] { hidden(); };
}

FriendsPopover::~FriendsPopover() { window_->onHidden = nullptr; }

void FriendsPopover::show(const FriendList& list, QPoint anchor) {
    if (shown_) return;
    shown_ = true;
    if (onVisibilityChange) onVisibilityChange(true);
    update(list);
    window_->adjustSize();
    // Below the anchor, or above it when the tray sits at the bottom of the screen, and always on that screen.
    QSize size = window_->sizeHint().expandedTo(window_->minimumSize());
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    QPoint at(anchor.x() - size.width() / 2, anchor.y() + 12);
    if (screen) {
        QRect room = screen->availableGeometry();
        if (at.y() + size.height() > room.bottom()) at.setY(anchor.y() - 12 - size.height());
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
    }
    window_->move(at);
    window_->show();
}

void FriendsPopover::close() {
    if (!shown_) return;
    window_->hide();
}

void FriendsPopover::update(const FriendList& list) { list_ = list; }

void FriendsPopover::hidden() {
    if (!shown_) return;
    shown_ = false;
    if (onVisibilityChange) onVisibilityChange(false);
}

} // namespace fernlow::app
