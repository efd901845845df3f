#include "App/Friends/FriendsPopover.h"

#include "App/Circle/CircleActions.h"
#include "App/Friends/FriendCard.h"
#include "App/Widgets/FocusRing.h"
#include "Platform/RunLoop.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Text.h"
#include "Wallpaper/Notes/DesktopNotes.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QTransform>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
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
    // The unfold: 1 is the card at its size, less is the card shrunk towards `iconBottom`, the point under the
    // icon at the card's near edge. While it unfolds, the card is drawn from `still`, a picture of it.
    double unfold = 1;
    double iconWidth = 18;
    QPointF iconBottom;
    QPixmap still;
    // Without a compositing manager no part of a window can be see-through, so the corners beside the rounded card
    // would show black: the window is then shaped to the card as it is drawn (a shaped window needs no compositor).
    bool shaped = false;

    // Shapes the window to the card (when it is shaped) and draws it again.
    void redraw() {
        if (shaped) {
            QPainterPath card;
            card.addRoundedRect(QRectF(cardRect), FriendsPopover::radius, FriendsPopover::radius);
            card = drawing().map(card);
            QRegion region(card.toFillPolygon().toPolygon());
            // An empty mask would be no mask: the whole window, black.
            if (region.isEmpty()) region = QRegion(iconBottom.toPoint().x(), iconBottom.toPoint().y(), 1, 1);
            setMask(region);
        } else if (!mask().isEmpty()) {
            clearMask();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(drawing());
        QColor backdrop = palette().color(QPalette::Window);
        backdrop.setAlphaF(0.96f);
        QColor edge = palette().color(QPalette::Mid);
        edge.setAlphaF(0.5f);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(backdrop);
        painter.drawRoundedRect(QRectF(cardRect).adjusted(0.5, 0.5, -0.5, -0.5), FriendsPopover::radius,
                                FriendsPopover::radius);
        if (unfold < 1 && !still.isNull()) painter.drawPixmap(cardRect.topLeft(), still);
    }
    // Where the card is drawn: shrunk towards the icon while it unfolds.
    QTransform drawing() const {
        QTransform transform;
        if (unfold < 1) {
            const double k = FriendsPopover::unfoldScale(unfold, iconWidth, cardRect.width());
            transform.translate(iconBottom.x(), iconBottom.y());
            transform.scale(k, k);
            transform.translate(-iconBottom.x(), -iconBottom.y());
        }
        return transform;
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
    FocusRing::install(*window_);
    // Fonts, styles and a card's first layout cost the most on first use: they are paid on an idle turn after
    // launch, not on the click that opens the popover.
    QTimer::singleShot(0, window_.get(), [this] {
        if (shown_) return;
        card_->ensurePolished();
        [[maybe_unused]] const QPixmap warm = card_->grab();
    });
    window_->onHidden = [this] { hidden(); };
    signedIn = [] { return CircleActions::shared().signedIn(); };
    std::weak_ptr<FriendsPopover*> weak = ticket_;
    // A change of the screens moves the icon; the popover closes rather than hang in the wrong place.
    auto dismiss = [weak] {
        if (auto self = weak.lock()) (*self)->close();
    };
    QObject::connect(qApp, &QGuiApplication::screenAdded, window_.get(), dismiss);
    QObject::connect(qApp, &QGuiApplication::screenRemoved, window_.get(), dismiss);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, window_.get(), dismiss);
    // A screen that changes its size or its panels moves the icon just as well.
    auto watch = [this, dismiss](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, window_.get(), dismiss);
        QObject::connect(screen, &QScreen::availableGeometryChanged, window_.get(), dismiss);
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, window_.get(), watch);
}

double FriendsPopover::unfoldScale(double progress, double iconWidth, double cardWidth) {
    const double s = cardWidth > 0 ? std::clamp(iconWidth / cardWidth, 0.0, 1.0) : 1.0;
    return s + (1 - s) * progress;
}

double FriendsPopover::spring(double t) {
    // A spring of mass 1, stiffness 545 and damping 40 let go from 0 towards 1: slightly under-damped, so the card
    // overshoots its size by a hair and settles.
    constexpr double stiffness = 545, damping = 40;
    const double w0 = std::sqrt(stiffness);
    const double zeta = damping / (2 * w0);
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    if (t <= 0) return 0;
    return 1 - std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
}

void FriendsPopover::animateUnfold(bool opening) {
    for (auto* running : window_->findChildren<QVariantAnimation*>("unfold")) running->stop();
    // Without a compositing manager every step of the unfold reshapes the window, and the X server repaints what
    // each shape uncovers: the card opens at its size instead, drawn in the first frame.
    if (scene::Motion::reduced() || window_->shaped) {
        window_->unfold = 1;
        veil(false);
        window_->redraw();
        return;
    }
    const double from = window_->unfold;
    const double to = opening ? 1.0 : 0.0;
    window_->iconBottom = QPointF(anchor_.x() - window_->x(), window_->cardRect.top() > 0 ? 0 : window_->height());
    if (window_->still.isNull()) window_->still = grabVeiled();
    veil(true);
    auto* unfold = new QVariantAnimation(window_.get());
    unfold->setObjectName("unfold");
    // What is typed while the card unfolds lands in its field at once, and shows in the picture that stands in
    // for it.
    for (QLineEdit* field : card_->findChildren<QLineEdit*>()) {
        QObject::connect(field, &QLineEdit::textChanged, unfold, [this] {
            window_->still = grabVeiled();
            window_->redraw();
        });
    }
    QEasingCurve curve;
    if (opening) {
        unfold->setDuration(static_cast<int>(std::lround(springSeconds * 1000)));
        curve = QEasingCurve(QEasingCurve::Linear);
    } else {
        unfold->setDuration(170);
        curve = QEasingCurve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.36, 0), QPointF(0.55, 0.79), QPointF(1, 1));
    }
    unfold->setEasingCurve(curve);
    unfold->setStartValue(0.0);
    unfold->setEndValue(1.0);
    QObject::connect(unfold, &QVariantAnimation::valueChanged, window_.get(), [this, from, to, opening](const QVariant& v) {
        const double p = v.toDouble();
        const double eased = opening ? spring(p * springSeconds) : p;
        window_->unfold = from + (to - from) * eased;
        window_->redraw();
    });
    QObject::connect(unfold, &QVariantAnimation::finished, window_.get(), [this, to] {
        window_->unfold = to;
        if (to >= 1) {
            window_->still = QPixmap();
            veil(false);
        }
        window_->redraw();
    });
    unfold->start(QAbstractAnimation::DeleteWhenStopped);
}

void FriendsPopover::veil(bool veiled) {
    // A hidden card could take neither the focus nor the keys, and a person who opens the popover and types at
    // once would lose them: the card and its focus ring stay shown and only draw nothing while the picture stands
    // in for them.
    for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!veiled) {
            if (child->graphicsEffect()) child->setGraphicsEffect(nullptr);
            continue;
        }
        if (child->graphicsEffect()) continue;
        auto* clear = new QGraphicsOpacityEffect(child);
        clear->setOpacity(0);
        child->setGraphicsEffect(clear);
    }
    card_->setVisible(true);
}

QPixmap FriendsPopover::grabVeiled() {
    QGraphicsEffect* effect = card_->graphicsEffect();
    if (effect) effect->setEnabled(false);
    QPixmap picture = card_->grab();
    if (effect) effect->setEnabled(true);
    return picture;
}

FriendsPopover::~FriendsPopover() { window_->onHidden = nullptr; }

FriendCard& FriendsPopover::card() const { return *card_; }

double FriendsPopover::unfolding() const { return window_->unfold; }

QRect FriendsPopover::frame() const { return window_->geometry(); }

QRect FriendsPopover::place(FriendList::Size size, QPoint anchor, QRect visible) {
    const QRect room = visible.adjusted(6, 0, -6, 0);
    const int width = size.width, height = size.height + gap;
    int x = static_cast<int>(std::lround(anchor.x() - width / 2.0));
    x = std::min(room.left() + room.width() - width, std::max(room.left(), x));
    int top = std::max(anchor.y(), room.top());
    // A tray at the bottom of the screen: the popover stands over the icon instead. The icon sits in the tray,
    // below the visible frame, so the card ends at the frame's edge and leaves the icon uncovered.
    const int roomBottom = room.top() + room.height();
    if (top + height > roomBottom) top = std::max(room.top(), std::min(anchor.y(), roomBottom) - height);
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
    const bool compositor = wallpaper::DesktopNotes::compositorRuns();
    if (!fading) prepareWindow(compositor);
    window_->shaped = !compositor;
    // Laid out, polished and drawn before the window maps, so that its first frame is the finished card: a window
    // that maps first shows its empty backing (black without a compositor) until the busy main loop paints it.
    prerender();
    // A fresh open starts from the icon; one that turns round during the close goes on from where it is.
    if (!fading) window_->unfold = 0;
    animateUnfold(true);
    // Only a compositing manager fades a window; without one a start at nothing is only a later first frame.
    if (!fading) window_->setWindowOpacity(compositor ? 0.35 : 1.0);
    window_->redraw();
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (!compositor) return;
    auto* fade = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
    fade->setDuration(95);
    fade->setStartValue(window_->windowOpacity());
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void FriendsPopover::prepareWindow(bool compositor) {
    // A see-through window needs a compositing manager; without one its clear pixels are black. The window is
    // made again with a plain visual when that changes (the next show creates it), and shaped to its card instead.
    if (window_->testAttribute(Qt::WA_TranslucentBackground) != compositor) {
        window_->setAttribute(Qt::WA_TranslucentBackground, compositor);
        window_->setWindowFlags(window_->windowFlags());
    }
}

void FriendsPopover::prerender() {
    window_->ensurePolished();
    card_->ensurePolished();
    if (QLayout* layout = card_->layout()) layout->activate();
    // The card's picture for the unfold, and the fonts and styles of its first paint, made now.
    window_->still = grabVeiled();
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
    window_->redraw();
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
    animateUnfold(false);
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
    window_->unfold = 1;
    window_->still = QPixmap();
    veil(false);
    if (!shown_) return;
    shown_ = false;
    if (onVisibilityChange) onVisibilityChange(false);
}

} // namespace fernlow::app
