/*
 * Assembles the welcome window from the stage, a body block, page dots and a button row, and
 * steers the flow between pages. Clicks and keys end in primary(), next(), back() or a dot's
 * setPage(); the flow then reports the page change to changed(), which rebuilds the body and lays
 * everything out again. Layout is written in design points that map() turns into widget pixels.
 * The child widgets belong to the view through Qt's parent link, while the flow is only borrowed
 * and must outlive it.
 */
#include "App/Welcome/WelcomeView.h"

#include "App/Welcome/Wardrobe.h"
#include "App/Welcome/WelcomeStage.h"
#include "App/Welcome/WelcomeStory.h"
#include "App/Welcome/WelcomeStyle.h"
#include "SceneBase/Motion.h"
#include "SceneBase/Text.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QPainter>

#include <cmath>

namespace fernlow::app {

using scene::L;
using Page = WelcomeFlow::Page;

namespace {

void arrow(QPainter& p, QPointF c, double size, bool forward, const QColor& color) {
    p.setPen(QPen(color, size * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double d = forward ? 1 : -1;
    p.drawLine(c - QPointF(d * size * 0.45, 0), c + QPointF(d * size * 0.45, 0));
    p.drawLine(c + QPointF(d * size * 0.45, 0), c + QPointF(d * size * 0.05, -size * 0.4));
    p.drawLine(c + QPointF(d * size * 0.45, 0), c + QPointF(d * size * 0.05, size * 0.4));
}

// Two strokes meet at the low elbow, 0.32 of the size below c since y points down.
void checkmark(QPainter& p, QPointF c, double size, const QColor& color) {
    p.setPen(QPen(color, size * 0.15, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(c + QPointF(-size * 0.42, 0), c + QPointF(-size * 0.1, size * 0.32));
    p.drawLine(c + QPointF(-size * 0.1, size * 0.32), c + QPointF(size * 0.45, -size * 0.36));
}

} // namespace

WelcomeView::WelcomeView(WelcomeFlow& flow, std::function<void()> finish, OutfitPortrait::Renderer renderer,
                         QWidget* parent)
    : QWidget(parent), flow_(flow), finish_(std::move(finish)) {
    setFocusPolicy(Qt::StrongFocus);
    stage_ = new WelcomeStage(flow_, std::move(renderer), this);

    for (std::size_t i = 0; i < dots_.size(); ++i) {
        const Page page = WelcomeFlow::allPages[i];
        auto* dot = new WelcomeButton(QSizeF(32, 32), this);
        dot->setObjectName(QString("dot%1").arg(i));
        dot->setCheckable(true);
        dot->setAccessibleName(QString::fromStdString(WelcomeFlow::title(page)));
        // A click on the current page's dot has already unchecked it, being checkable. Laying out
        // again sets the checks from the flow, even if the page stayed the same.
        QObject::connect(dot, &QPushButton::clicked, this, [this, page] { flow_.setPage(page); layoutChildren(); });
        dot->setPainter([this](QPainter& p, const WelcomeButton& self) {
            QColor accent = WelcomeStyle::accent(WelcomeStyle::dark(*this));
            // Read at paint time because layoutChildren() changes the box: in a 32-wide box the
            // 22-wide bar starts at x = 5, in a 19-wide one the 7-wide dot starts at 6.
            const QSizeF box = self.design();
            p.setPen(Qt::NoPen);
            if (self.isChecked()) {
                p.setBrush(accent);
                p.drawRoundedRect(QRectF((box.width() - 22) / 2, (box.height() - 7) / 2, 22, 7), 3.5, 3.5);
            } else {
                accent.setAlphaF(0.25f);
                p.setBrush(accent);
                p.drawRoundedRect(QRectF((box.width() - 7) / 2, (box.height() - 7) / 2, 7, 7), 3.5, 3.5);
            }
        });
        dots_[i] = dot;
    }

    back_ = new WelcomeButton(QSizeF(46, 46), this);
    back_->setObjectName("back");
    back_->setAccessibleName(QString::fromStdString(L("上一步", "Back")));
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 46, 46));
    back_->setShape(circle);
    QObject::connect(back_, &QPushButton::clicked, this, [this] { back(); });
    back_->setPainter([this](QPainter& p, const WelcomeButton&) {
        QColor accent = WelcomeStyle::accent(WelcomeStyle::dark(*this));
        QColor fill = accent;
        fill.setAlphaF(0.13f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(0, 0, 46, 46));
        arrow(p, QPointF(23, 23), 16, false, WelcomeStyle::text(WelcomeStyle::dark(*this)));
    });

    primary_ = new WelcomeButton(QSizeF(252, 48), this);
    primary_->setObjectName("primary");
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(0, 0, 252, 48), 24, 24);
    primary_->setShape(capsule);
    QObject::connect(primary_, &QPushButton::clicked, this, [this] { primary(); });
    primary_->setPainter([this](QPainter& p, const WelcomeButton& self) {
        const bool dark = WelcomeStyle::dark(*this);
        const QColor accent = WelcomeStyle::accent(dark);
        QColor shadow = accent;
        shadow.setAlphaF(dark ? 0.05f : 0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(QRectF(0, 3, 252, 48).adjusted(-1, -1, 1, 1), 25, 25);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(0, 0, 252, 48), 24, 24);
        const QString text = self.text();
        // The label may take 192 of the 252 points, which leaves room for the gap, the symbol and
        // the rounded ends. Scale is 1 because this painter draws in design points.
        const QFont font = WelcomeStyle::fitting(text, 16, QFont::DemiBold, 1, 252 - 60, 0.72);
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        // Centres label, 10-point gap and 14-point symbol as one group: a label 100 wide starts at
        // 64, and the symbol ends at 188, again 64 from the edge.
        const double left = (252 - (width + 10 + 14)) / 2;
        p.setFont(font);
        p.setPen(WelcomeStyle::background(dark));
        p.drawText(QRectF(left, 0, width + 1, 48), Qt::AlignVCenter | Qt::AlignLeft, text);
        const QPointF symbol(left + width + 10 + 7, 24);
        if (flow_.dressOnly()) {
            checkmark(p, symbol, 14, WelcomeStyle::background(dark));
        } else {
            arrow(p, symbol, 14, true, WelcomeStyle::background(dark));
        }
    });

    solo_ = new WelcomeButton(QSizeF(108, 46), this);
    solo_->setObjectName("playSolo");
    solo_->setText(QString::fromStdString(L("先自己玩", "Play solo")));
    // Moves on to the dressing page without setting the invitation flag that primary() sets.
    QObject::connect(solo_, &QPushButton::clicked, this, [this] { next(); });
    solo_->setPainter([this](QPainter& p, const WelcomeButton& self) {
        p.setPen(WelcomeStyle::text(WelcomeStyle::dark(*this)));
        p.setFont(WelcomeStyle::fitting(self.text(), 15, QFont::Medium, 1, 108, 0.75));
        p.drawText(QRectF(0, 0, 108, 46), Qt::AlignCenter, self.text());
    });

    observer_ = flow_.observe([this](WelcomeFlow::Field field) { changed(field); });
    // changed() runs on page changes only, so the first body and layout are made by hand. All
    // buttons must exist by now, as layoutChildren() uses them without a null check.
    rebuildBody();
    layoutChildren();
    reduced_ = scene::Motion::reduced();
    if (platform::RunLoop::hasMain()) {
        // Polls the setting once a second and wakes the stage only when it has flipped.
        motionTimer_ = platform::RunLoop::main().every(1.0, [this] {
            if (scene::Motion::reduced() == reduced_) return;
            reduced_ = !reduced_;
            stage_->sync();
        });
    }
}

// Both callbacks hold this and must be withdrawn here. The child widgets are destroyed after this
// body has run, and the story still unregisters from the flow then.
WelcomeView::~WelcomeView() {
    flow_.unobserve(observer_);
    if (motionTimer_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) {
        platform::RunLoop::main().cancel(motionTimer_);
    }
}

std::string WelcomeView::primaryLabel(const WelcomeFlow& flow) {
    switch (flow.page()) {
    case Page::cloud:
    case Page::weather: return L("继续", "Continue");
    case Page::friends: return L("邀请朋友", "Invite a friend");
    case Page::dress: return flow.dressOnly() ? L("保存装扮", "Save outfit") : L("进入牧场", "Enter the meadow");
    }
    return {};
}

void WelcomeView::primary() {
    switch (flow_.page()) {
    case Page::friends:
        // Set before finish_ runs, so the callback can already read it. The friends page ends the
        // welcome here without passing through the dressing page.
        flow_.setInviteAfterWelcome(true);
        if (finish_) finish_();
        return;
    case Page::dress:
        if (finish_) finish_();
        return;
    case Page::cloud:
    case Page::weather: next(); return;
    }
}

void WelcomeView::next() {
    // With dressOnly() there is no other page to go to, so the arrow keys do nothing either.
    if (flow_.dressOnly()) return;
    switch (flow_.page()) {
    case Page::cloud: flow_.setPage(Page::weather); break;
    case Page::weather: flow_.setPage(Page::friends); break;
    case Page::friends: flow_.setPage(Page::dress); break;
    case Page::dress: break;
    }
}

void WelcomeView::back() {
    if (flow_.dressOnly() || flow_.page() == Page::cloud) return;
    // Relies on the Page values being consecutive in the order next() walks; the check above keeps
    // cloud from stepping below the first.
    flow_.setPage(static_cast<Page>(static_cast<int>(flow_.page()) - 1));
}

void WelcomeView::changed(WelcomeFlow::Field field) {
    if (field == WelcomeFlow::Field::page) {
        rebuildBody();
        layoutChildren();
    }
}

void WelcomeView::rebuildBody() {
    if (body_) {
        // The old block may be the sender of what changed the page; it goes once that event is over.
        body_->hide();
        body_->deleteLater();
    }
    if (flow_.page() == Page::dress) {
        body_ = new Wardrobe(flow_, this);
        body_->setObjectName("wardrobe");
    } else {
        body_ = new WelcomeStory(flow_, this);
        body_->setObjectName("story");
    }
    // A child made after its parent was shown stays hidden until told otherwise.
    body_->show();
    // The new block fades in, unless motion is reduced.
    if (!scene::Motion::reduced() && isVisible()) {
        auto* fade = new QGraphicsOpacityEffect(body_);
        body_->setGraphicsEffect(fade);
        // Owned by the body, so a page change in mid-fade takes the animation away with the old
        // block.
        auto* animation = new QPropertyAnimation(fade, "opacity", body_);
        animation->setDuration(300);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        // A copy of the pointer, since body_ may name a newer block by the time the fade ends.
        // Clearing the effect deletes it and lets the block paint directly again.
        QWidget* faded = body_;
        QObject::connect(animation, &QPropertyAnimation::finished, faded, [faded] { faded->setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// The smaller ratio wins, so the whole design fits and the spare room lies along one axis.
double WelcomeView::scale() const { return std::min(height() / designHeight, width() / designWidth); }

// Splits the spare room evenly on both sides, then rounds outwards to whole pixels, so blocks that
// touch in the design show no gap between them.
QRect WelcomeView::map(QRectF design) const {
    const double s = scale();
    const QPointF origin((width() - designWidth * s) / 2, (height() - designHeight * s) / 2);
    return QRectF(origin + design.topLeft() * s, design.size() * s).toAlignedRect();
}

void WelcomeView::layoutChildren() {
    stage_->setGeometry(map(QRectF(0, 0, 560, 386)));
    if (body_) body_->setGeometry(map(QRectF(10, 386, 540, 188)));

    const Page page = flow_.page();
    // The dots: the current one 32 wide, the others 19, one point apart, centred.
    double total = 0;
    // With four dots this gives 32 + 3 × 19 + 3 = 92.
    for (std::size_t i = 0; i < dots_.size(); ++i) total += (WelcomeFlow::allPages[i] == page ? 32 : 19) + (i ? 1 : 0);
    double x = (designWidth - total) / 2;
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        const bool current = WelcomeFlow::allPages[i] == page;
        const double width = current ? 32 : 19;
        dots_[i]->setDesign(QSizeF(width, 32));
        dots_[i]->setChecked(current);
        dots_[i]->setVisible(!flow_.dressOnly());
        dots_[i]->setGeometry(map(QRectF(x, 574, width, 32)));
        dots_[i]->update();
        x += width + 1;
    }

    const bool backShown = !flow_.dressOnly() && page != Page::cloud;
    const bool soloShown = page == Page::friends;
    // Off the friends page the right side reserves 46, as wide as the back button, so the primary
    // button sits in the middle: 46 + 14 + 126 = 186, half of the 372-point row. With the solo
    // button the row is 434 and the primary button moves 31 points left of the middle.
    const double rightWidth = soloShown ? 108 : 46;
    const double row = 46 + 14 + 252 + 14 + rightWidth;
    const double left = (designWidth - row) / 2;
    const double top = 574 + 32 + 16;
    back_->setVisible(backShown);
    // Placed even when hidden, and its space stays reserved. The extra point centres a 46-high
    // button beside the 48-high one.
    back_->setGeometry(map(QRectF(left, top + 1, 46, 46)));
    primary_->setText(QString::fromStdString(primaryLabel(flow_)));
    primary_->setAccessibleName(primary_->text());
    primary_->setGeometry(map(QRectF(left + 60, top, 252, 48)));
    primary_->update();
    solo_->setVisible(soloShown);
    solo_->setGeometry(map(QRectF(left + 60 + 252 + 14, top + 1, 108, 46)));
}

void WelcomeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), WelcomeStyle::background(WelcomeStyle::dark(*this)));
}

void WelcomeView::resizeEvent(QResizeEvent*) { layoutChildren(); }

void WelcomeView::keyPressEvent(QKeyEvent* event) {
    // Keypad Enter arrives with the keypad modifier, so that one is let through; with any other
    // modifier the key goes to the default handling.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right: next(); break;
    case Qt::Key_Left: back(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: primary(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace fernlow::app
