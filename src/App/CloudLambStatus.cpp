/*
 * Decides what the tray icon shows from three inputs: the resting state, a brief reaction and
 * whether the friends popover is open. Drawing an expression goes through one method that refuses
 * while the popover is open or no icon is bound, and skips an expression already shown. Changes
 * made meanwhile are kept and drawn when the popover closes.
 */
#include "App/CloudLambStatus.h"

#include "App/CloudLambPainter.h"
#include "Scene/Base/Motion.h"
#include "Scene/Base/Text.h"

#include <QString>

namespace fernlow::app {

CloudLambStatus& CloudLambStatus::shared() {
    static CloudLambStatus* status = new CloudLambStatus();
    return *status;
}

void CloudLambStatus::show(CloudLamb expression) {
    if (showingFriends_ || !icon_) return;
    if (showing_ && *showing_ == expression) return;
    icon_->setIcon(CloudLambPainter::icon(expression));
    showing_ = expression;
}

void CloudLambStatus::setToolTip(const std::string& text) {
    if (!icon_) return;
    QString tip = QString::fromStdString(text);
    if (icon_->toolTip() != tip) icon_->setToolTip(tip);
}

void CloudLambStatus::cancelRecovery() {
    if (recovery_ != platform::RunLoop::noTimer)
        platform::RunLoop::main().cancel(std::exchange(recovery_, platform::RunLoop::noTimer));
}

void CloudLambStatus::attach(QSystemTrayIcon* icon) {
    icon_ = icon;
    // Forgetting the last expression makes the new icon get drawn even if the old one showed the
    // same face.
    showing_.reset();
    show(base_);
}

void CloudLambStatus::update(CloudLamb base, const std::string& description) {
    description_ = description;
    // An unchanged state leaves a running reaction alone, so frequent updates do not cut it short.
    if (base != base_) {
        showing_.reset();
        cancelRecovery();
        base_ = base;
        show(base_);
    }
    if (!showingFriends_) setToolTip(description_);
}

void CloudLambStatus::react(CloudLamb expression) {
    if (showingFriends_ || base_ != CloudLamb::idle) return;
    if (expression != CloudLamb::happy && expression != CloudLamb::wink) return;
    if (scene::Motion::reduced()) return;
    // A second touch drops the first timer, so the new face gets its full time.
    cancelRecovery();
    show(expression);
    double seconds = expression == CloudLamb::happy ? happySeconds : winkSeconds;
    // The status lives for the process, so the timer may refer to it directly.
    recovery_ = platform::RunLoop::main().after(seconds, [this] {
        recovery_ = platform::RunLoop::noTimer;
        show(base_);
    });
}

void CloudLambStatus::setFriendsVisible(bool visible) {
    if (visible == showingFriends_ || !icon_) return;
    // The flag has to change before the redraw below, because drawing an expression is refused
    // while it is set.
    showingFriends_ = visible;
    cancelRecovery();
    showing_.reset();
    if (!visible) {
        show(base_);
        setToolTip(description_);
    } else {
        icon_->setIcon(CloudLambPainter::chevronIcon());
        setToolTip(scene::L("关闭", "Close") + " · " + scene::L("朋友", "Friends"));
    }
}

} // namespace fernlow::app
