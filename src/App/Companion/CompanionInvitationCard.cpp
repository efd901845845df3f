/*
 * Shows either the live row with code, countdown and copy button or the renew button, never both.
 * tick() makes that choice by comparing the expiry with the clock passed in; the constructor calls
 * it once and then has the main run loop repeat it every second until the destructor cancels the
 * timer.
 */
#include "App/Companion/CompanionInvitationCard.h"

#include "SceneBase/Text.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <cstdio>

namespace fernlow::app {

using scene::L;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Rounding up means 0:00 appears only when no time is left: 298.2 seconds become 299 and read
// 4:59, and 3599.5 become 3600 and read 1:00:00. Negative, infinite and NaN input gives 0:00.
std::string CompanionInvitationCard::countdown(double seconds) {
    const long long left = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::ceil(seconds)) : 0;
    char text[32];
    if (left >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", left / 3600, (left / 60) % 60, left % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", left / 60, left % 60);
    }
    return text;
}

CompanionInvitationCard::CompanionInvitationCard(std::string code, double expires, std::function<double()> now,
                                                 std::function<void()> copy, std::function<void()> renew,
                                                 QWidget* parent)
    : QWidget(parent), expires_(expires), now_(std::move(now)) {
    setObjectName("pairingCode");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    live_ = new QWidget(this);
    auto* row = new QHBoxLayout(live_);
    row->setContentsMargins(0, 0, 0, 0);
    code_ = new QLabel(qs(code), live_);
    code_->setObjectName("code");
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPixelSize(22);
    digits.setWeight(QFont::Bold);
    digits.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code_->setFont(digits);
    row->addWidget(code_);
    row->addStretch(1);
    remaining_ = new QLabel(live_);
    remaining_->setObjectName("countdown");
    QFont clock = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    remaining_->setFont(clock);
    remaining_->setFixedWidth(48);
    remaining_->setAlignment(Qt::AlignCenter);
    row->addWidget(remaining_);
    copy_ = new QPushButton(qs(L("复制", "Copy")), live_);
    copy_->setObjectName("copyCode");
    connect(copy_, &QPushButton::clicked, this, [copy = std::move(copy)] {
        if (copy) copy();
    });
    row->addWidget(copy_);
    outer->addWidget(live_);
    renew_ = new QPushButton(qs(L("已过期，重新生成", "Expired · New code")), this);
    renew_->setObjectName("renewCode");
    renew_->setFlat(true);
    renew_->setCursor(Qt::PointingHandCursor);
    renew_->setStyleSheet("QPushButton { border: none; color: palette(link); text-align: left; }");
    connect(renew_, &QPushButton::clicked, this, [renew = std::move(renew)] {
        if (renew) renew();
    });
    outer->addWidget(renew_);
    outer->addStretch(1);
    // Sets visibility and text at once, so the card is right before the first second has passed
    // and also where no main loop exists.
    tick();
    if (platform::RunLoop::hasMain()) {
        // The run loop keeps the callback, not the card. The guarded pointer turns null when the
        // card is destroyed, which makes a late call harmless.
        QPointer<CompanionInvitationCard> self(this);
        timer_ = platform::RunLoop::main().every(1, [self] {
            if (self) self->tick();
        });
    }
}

// The main loop may be absent or already gone by now, so it is asked for again before the timer is
// cancelled.
CompanionInvitationCard::~CompanionInvitationCard() {
    if (timer_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) platform::RunLoop::main().cancel(timer_);
}

void CompanionInvitationCard::tick() {
    const double date = now_ ? now_() : 0;
    // Written as a negation so that a NaN expiry counts as expired, as does an expiry equal to the
    // present. Without a clock the date is 0.
    expired_ = !(expires_ > date);
    live_->setVisible(!expired_);
    renew_->setVisible(expired_);
    // The difference is above zero here, so the label never goes below 0:01; once expired, it
    // keeps its last text in the hidden row.
    if (!expired_) remaining_->setText(qs(countdown(expires_ - date)));
}

} // namespace fernlow::app
