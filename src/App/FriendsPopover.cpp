#include "App/FriendsPopover.h"

#include "App/CircleActions.h"
#include "App/FriendCard.h"
#include "Platform/RunLoop.h"
#include "Scene/Base/Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

using scene::L;

// The frameless popup window of the popover: it paints the rounded backdrop and reports every way it is hidden.
class PopoverWindow : public QWidget {
public:
    PopoverWindow() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
        setAttribute(Qt::WA_TranslucentBackground);
        // A click on the tray icon that closes the popover must not open it again at once.
        setAttribute(Qt::WA_NoMouseReplay);
    }

    std::function<void()> onHidden;
    // Where the card sits: below the gap, or above it when the popover hangs over the icon.
    QRect cardRect;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor backdrop = palette().color(QPalette::Window);
        backdrop.setAlphaF(0.96f);
        QColor edge = palette().color(QPalette::Mid);
        edge.setAlphaF(0.5f);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(backdrop);
        painter.drawRoundedRect(QRectF(cardRect).adjusted(0.5, 0.5, -0.5, -0.5), FriendsPopover::radius,
                                FriendsPopover::radius);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (!event->spontaneous() && onHidden) onHidden();
    }
};

FriendsPopover::FriendsPopover()
    : window_(std::make_unique<PopoverWindow>()), ticket_(std::make_shared<FriendsPopover*>(this)) {
    window_->setObjectName("friends");
    window_->setWindowTitle(QString::fromStdString(L("朋友状态", "Friends")));
    card_ = new FriendCard(window_.get());
    window_->onHidden = [this] { hidden(); };
    signedIn = [] { return CircleActions::shared().signedIn(); };
    std::weak_ptr<FriendsPopover*> weak = ticket_;
    // A change of the screens moves the icon; the popover closes rather than hang in the wrong place.
    auto dismiss = [weak] {
        if (auto self = weak.lock()) (*self)->close();
    };
    QObject::connect(qApp, &QGuiApplication::screenAdded, window_.get(), dismiss);
    QObject::connect(qApp, &QGuiApplication::screenRemoved, window_.get(), dismiss);
}

FriendsPopover::~FriendsPopover() { window_->onHidden = nullptr; }

FriendCard& FriendsPopover::card() const { return *card_; }

QRect FriendsPopover::frame() const { return window_->geometry(); }

QRect FriendsPopover::place(FriendList::Size size, QPoint anchor, QRect visible) {
    const QRect room = visible.adjusted(6, 0, -6, 0);
    const int width = size.width, height = size.height + gap;
    int x = static_cast<int>(std::lround(anchor.x() - width / 2.0));
    x = std::min(room.left() + room.width() - width, std::max(room.left(), x));
    int top = std::max(anchor.y(), room.top());
    // A tray at the bottom of the screen: the popover stands over the icon instead.
    if (top + height > room.top() + room.height()) top = std::max(room.top(), anchor.y() - height);
    return QRect(x, top, width, height);
}

void FriendsPopover::show(const FriendList& list, QPoint anchor) {
    if (shown_) return;
    anchor_ = anchor;
    shown_ = true;
    if (onVisibilityChange) onVisibilityChange(true);
    update(list);
    if (!shown_) return;
    // The account may have changed since the card was made: it gets fresh callbacks, keeping what was typed.
    showCard();
    // Opened again while it faded out: the fade turns round from where it is.
    const bool fading = window_->isVisible();
    stopFades();
    if (!fading) window_->setWindowOpacity(0);
    window_->show();
    window_->raise();
    window_->activateWindow();
    auto* fade = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
    fade->setDuration(95);
    fade->setStartValue(window_->windowOpacity());
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void FriendsPopover::update(const FriendList& list) {
    if (!shown_) return;
    QScreen* screen = QGuiApplication::screenAt(anchor_);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        close();
        return;
    }
    if (!(list == list_) || !window_->isVisible()) {
        list_ = list;
        showCard();
    }
    const FriendList::Size size = list_.size();
    const QRect target = place(size, anchor_, screen->availableGeometry());
    const bool above = target.top() < anchor_.y();
    window_->cardRect = QRect(0, above ? 0 : gap, size.width, size.height);
    card_->move(window_->cardRect.topLeft());
    if (window_->geometry() != target) window_->setGeometry(target);
    window_->update();
}

void FriendsPopover::showCard() {
    std::weak_ptr<FriendsPopover*> weak = ticket_;
    InvitationCard::Pair pair = [weak](const std::string& text, std::function<void(std::optional<std::string>)> answer) {
        auto self = weak.lock();
        FriendsPopover* popover = self ? *self : nullptr;
        if (!popover || !popover->shown_ || !popover->list_.invitation || popover->list_.invitation->busy ||
            !popover->onPair) {
            if (answer) answer(std::nullopt);
            return;
        }
        popover->onPair(text, std::move(answer));
    };
    InvitationCard::Copy copy = [weak](const std::string& code) {
        auto self = weak.lock();
        if (!self || !(*self)->shown_) return false;
        const auto& invitation = (*self)->list_.invitation;
        if (!invitation || invitation->code != code) return false;
        if (!(invitation->expires > platform::RunLoop::main().clock().now())) return false;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(code));
        return clipboard->text().toStdString() == code;
    };
    InvitationCard::AccountPair accountPair;
    if (signedIn && signedIn() && onAccountPair && !(list_.invitation && list_.invitation->acceptsLinks)) {
        accountPair = [weak](bool joining) {
            if (auto self = weak.lock())
                if ((*self)->onAccountPair) (*self)->onAccountPair(joining);
        };
    }
    card_->show(list_, std::move(pair), std::move(copy), std::move(accountPair));
}

void FriendsPopover::close() {
    if (!shown_) return;
    shown_ = false;
    if (onVisibilityChange) onVisibilityChange(false);
    stopFades();
    auto* fade = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
    fade->setDuration(170);
    fade->setStartValue(window_->windowOpacity());
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InCubic);
    std::weak_ptr<FriendsPopover*> weak = ticket_;
    QObject::connect(fade, &QPropertyAnimation::finished, window_.get(), [weak] {
        auto self = weak.lock();
        // Opened again while it faded: it stays.
        if (!self || (*self)->shown_) return;
        (*self)->window_->hide();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void FriendsPopover::stopFades() {
    for (auto* fade : window_->findChildren<QPropertyAnimation*>()) fade->stop();
}

void FriendsPopover::hidden() {
    // The card goes back to the empty default, which drops the callbacks it held.
    list_ = FriendList{};
    card_->show(list_, nullptr, nullptr, nullptr);
    window_->setWindowOpacity(1);
    if (!shown_) return;
    shown_ = false;
    if (onVisibilityChange) onVisibilityChange(false);
}

} // namespace fernlow::app
