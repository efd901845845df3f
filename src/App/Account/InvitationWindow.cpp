/*
 * Keeps a window's content matched to the signed-in account. The panel observes the session and
 * swaps its single child when the address changes, passing the same close function and session to
 * whichever child it makes. The window around it follows the child's size.
 */
#include "App/Account/InvitationWindow.h"

#include "App/Account/AccountScreen.h"
#include "App/Account/Commerce.h"
#include "App/Account/InvitationActions.h"

#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace fernlow::app {

InvitationPanel::InvitationPanel(CircleMenu* menu, bool joining, std::function<void()> close, QWidget* parent,
                                 Commerce* commerce)
    : QWidget(parent), commerce_(commerce ? *commerce : Commerce::shared()), menu_(menu), joining_(joining),
      close_(std::move(close)) {
    setObjectName("invitationPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    observer_ = commerce_.addObserver([this] { update(); });
    update();
}

// The observer captures this panel by plain pointer and must not outlive it.
InvitationPanel::~InvitationPanel() { commerce_.removeObserver(observer_); }

void InvitationPanel::update() {
    const std::optional<std::string>& account = commerce_.account();
    // The outer optional is empty until something has been shown, the inner one when nobody is
    // signed in. The first call therefore builds content even without an account, while later
    // session changes with the same address keep the widget and its typed text.
    if (shown_ && *shown_ == account) return;
    shown_ = account;
    if (content_) {
        layout()->removeWidget(content_);
        // Later: an observer of the old content may be running right now.
        content_->hide();
        content_->deleteLater();
    }
    if (account) {
        content_ = new InvitationActions(menu_, *account, joining_, close_, this, &commerce_);
    } else {
        AccountScreen::Options options;
        options.closeWindow = close_;
        content_ = new AccountScreen(menu_, std::move(options), this, &commerce_);
    }
    layout()->addWidget(content_);
    content_->show();
    adjustSize();
    // The enclosing window must shrink or grow with the new content; a panel that is itself the
    // top level was already adjusted.
    if (QWidget* top = window(); top != this) top->adjustSize();
}

std::unique_ptr<QWidget> makeInvitationWindow(CircleMenu* menu, bool joining, Commerce* commerce) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                         Qt::CustomizeWindowHint);
    window->setObjectName("invitationWindow");
    window->setWindowTitle(QStringLiteral("Fernlow Brindo"));
    window->resize(460, 330);
    // The close function is copied into the content and may be called late, so it holds a guarded
    // pointer and does nothing once the window is destroyed.
    QPointer<QWidget> weak(window.get());
    auto close = [weak] {
        if (weak) weak->close();
    };
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows its content's size, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    window->setAutoFillBackground(true);
    layout->addWidget(new InvitationPanel(menu, joining, close, window.get(), commerce));
    window->adjustSize();
    return window;
}

} // namespace fernlow::app
