/*
 * Shows a flat button that opens the account screen in a modal dialog. The guarded pointer sheet_
 * is the only record of an open sheet: open() sets it, the dialog's finished signal clears it, and
 * isOpen() reads it. The menu and commerce pointers are just passed on to each new screen.
 */
#include "App/Account/AccountLink.h"

#include "App/Account/AccountScreen.h"
#include "SceneBase/Text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace fernlow::app {

AccountLink::AccountLink(CircleMenu* menu, QWidget* parent, Commerce* commerce)
    : QWidget(parent), menu_(menu), commerce_(commerce) {
    setObjectName("accountLink");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    button_ = new QPushButton(QString::fromStdString(scene::L("我的账号", "My account")) + QStringLiteral("  ›"), this);
    button_->setObjectName("myAccount");
    button_->setFlat(true);
    button_->setMinimumHeight(28);
    QFont medium = button_->font();
    medium.setWeight(QFont::Medium);
    button_->setFont(medium);
    connect(button_, &QPushButton::clicked, this, [this] { open(); });
    row->addWidget(button_);
}

// The sheet is a child of the window, not of this link, so it would outlive the link if it were
// not deleted here. Deleting null is harmless.
AccountLink::~AccountLink() { delete sheet_.data(); }

void AccountLink::open() {
    // A second click while the sheet is up does nothing.
    if (sheet_) return;
    sheet_ = new QDialog(window());
    sheet_->setObjectName("accountSheet");
    sheet_->setModal(true);
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog keeps to the screen's size hint and follows it when it changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    AccountScreen::Options options;
    options.theme = scene::Theme::golden();
    auto* screen = new AccountScreen(menu_, std::move(options), sheet_, commerce_);
    QDialog* sheet = sheet_;
    screen->dismiss = [sheet] { sheet->reject(); };
    layout->addWidget(screen);
    // However the sheet closes, the link forgets it; the next opening starts afresh.
    connect(sheet_, &QDialog::finished, this, [this, sheet] {
        if (sheet_ != sheet) return;
        // Cleared before the deferred deletion, so open() works again at once; the sheet itself is
        // still emitting this signal and cannot be deleted yet.
        sheet_ = nullptr;
        sheet->deleteLater();
    });
    sheet_->open();
}

} // namespace fernlow::app
