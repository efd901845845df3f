/*
 * Builds both pages of the panel once and then steers them from update(), which copies the
 * session's state and the form's few flags into the widgets. Commerce calls update() through the
 * observer the constructor registers, and the handlers call it too after changing a flag. A
 * sign-in passes through submit() twice: first it asks for a mailed code, then it sends the typed
 * code. The session reports back through a callback, which may run after the screen is gone. Text
 * the code sets itself is bracketed by updating_, so that it isn't taken for typing.
 */
#include "App/Account/AccountScreen.h"

#include "App/Widgets/MeadowActionButton.h"
#include "App/Widgets/MeadowClose.h"

#include "App/Account/AccountEmail.h"
#include "App/Account/AccountPortrait.h"
#include "App/Circle/CircleMenu.h"
#include "App/Widgets/FocusRing.h"
#include "App/Account/Commerce.h"
#include "App/Widgets/MeadowStyle.h"
#include "SceneBase/Text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace fernlow::app {

using scene::L;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* secondary(const QString& text, QWidget* parent) { return MeadowStyle::secondaryLabel(text, parent); }

// The capsule reads the appearance each time it paints, so a switch between light and dark recolours it at once.
QPushButton* actionButton(const QString& title, QWidget* parent, const char* name) {
    // Inside a QDialog a push button is auto-default, and Return in a text field would press it.
    // The fields answer Return themselves through returnPressed, so both flags are turned off to
    // keep one key press from acting twice.
    auto* button = new MeadowActionButton(title, parent);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setMinimumHeight(39);
    button->setDefault(false);
    button->setAutoDefault(false);
    return button;
}

QPushButton* plainButton(const QString& title, QWidget* parent, const char* name) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// A null commerce means the shared session, and a null menu is allowed: the invite button then
// just closes the screen. The session must outlive the screen, because it is held by reference and
// used again in the destructor.
AccountScreen::AccountScreen(CircleMenu* menu, Options options, QWidget* parent, Commerce* commerce)
    : QWidget(parent), commerce_(commerce ? *commerce : Commerce::shared()), menu_(menu),
      options_(std::move(options)) {
    setObjectName("accountScreen");
    setFixedSize(width, height);
    FocusRing::install(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(24, 18, 24, 0);
    if (options_.back) {
        back_ = plainButton(QStringLiteral("‹ ") + qs(L("设置", "Settings")), this, "back");
        connect(back_, &QPushButton::clicked, this, [this] { options_.back(); });
        header->addWidget(back_);
    }
    header->addStretch(1);
    spinner_ = new QProgressBar(this);
    spinner_->setObjectName("busy");
    // An empty range puts QProgressBar in its indeterminate state, so it shows movement rather
    // than a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(40, 6);
    header->addWidget(spinner_);
    close_ = new MeadowClose(this);
    close_->setObjectName("close");
    close_->setFixedSize(26, 26);
    connect(close_, &QAbstractButton::clicked, this, [this] { closeScreen(); });
    header->addWidget(close_);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages_ = new QStackedWidget();
    // The order of these two calls fixes the page numbers: the sign-in form is 0 and the signed-in
    // page is 1. update() and showsSignedIn() rely on those numbers.
    pages_->addWidget(buildSignIn());
    pages_->addWidget(buildSignedIn());
    scroll->setWidget(pages_);
    layout->addWidget(scroll, 1);

    // The account and notice are noted before the first update(), so that it doesn't take the
    // state found at opening for a change. An opening without an account therefore has to call
    // formAppeared() itself. Both pages must exist by now, since update() writes to widgets of
    // each.
    shownAccount_ = commerce_.account();
    lastNotice_ = commerce_.notice();
    observer_ = commerce_.addObserver([this] { update(); });
    if (!shownAccount_) formAppeared();
    update();
}

// The observer captures this screen's bare pointer, so it has to be withdrawn before the screen
// goes; otherwise the next publish would call into a destroyed object.
AccountScreen::~AccountScreen() { commerce_.removeObserver(observer_); }

// The menu carries the hub's state as the program's start-up wired it; without a menu there is no pairing to know.
bool AccountScreen::pairingStored() const {
    // The pairing callback may be unset even when there is a menu, and calling an empty
    // std::function throws, so it is tested first. In either case the answer is false and the
    // invite button stays visible.
    if (!menu_) return false;
    const CircleActions& actions = menu_->actions();
    return actions.pairing && actions.pairing().has_value();
}

QWidget* AccountScreen::buildSignIn() {
    auto* page = new QWidget();
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 18);
    form_ = new QWidget(page);
    form_->setFixedWidth(332);
    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new AccountPortrait(AccountPortrait::savedLook(), options_.theme, QSize(134, 88), form_), 0,
                      Qt::AlignHCenter);
    column->addSpacing(9);
    title_ = new QLabel(form_);
    title_->setObjectName("title");
    QFont big = title_->font();
    big.setPixelSize(23);
    big.setWeight(QFont::DemiBold);
    title_->setFont(big);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    hint_ = secondary(qs(L("首次验证成功后自动创建账号。请使用与官网相同的邮箱。",
                           "Use the same email as on the website. Your first sign-in creates your account.")),
                      form_);
    hint_->setObjectName("hint");
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    column->addWidget(hint_);
    // This row and the hint above take turns: the hint belongs to the address phase, the row with
    // the address and its Edit button to the code phase.
    sentRow_ = new QWidget(form_);
    auto* sent = new QHBoxLayout(sentRow_);
    sent->setContentsMargins(0, 0, 0, 0);
    sent->setSpacing(6);
    sentLine_ = secondary({}, sentRow_);
    sentLine_->setObjectName("sentLine");
    sent->addStretch(1);
    sent->addWidget(sentLine_);
    auto* edit = plainButton(qs(L("编辑", "Edit")), sentRow_, "edit");
    connect(edit, &QPushButton::clicked, this, [this] { this->edit(); });
    sent->addWidget(edit);
    sent->addStretch(1);
    column->addWidget(sentRow_);
    column->addSpacing(22);

    auto* field = new QFrame(form_);
    field->setObjectName("fieldCapsule");
    field->setFixedHeight(41);
    // The selector names the object, so the border and background apply to the capsule alone and
    // do not spread to the fields inside. It must match the object name set above.
    field->setStyleSheet("#fieldCapsule { background: rgba(128,128,128,9); border: 1px solid rgba(128,128,128,26);"
                         " border-radius: 20px; }");
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(11);
    addressSymbol_ = secondary(QStringLiteral("✉"), field);
    row->addWidget(addressSymbol_);
    QFont fieldFont = font();
    fieldFont.setPixelSize(14);
    address_ = new QLineEdit(field);
    address_->setObjectName("address");
    address_->setFrame(false);
    address_->setFont(fieldFont);
    address_->setPlaceholderText(qs(L("邮箱地址", "Email address")));
    address_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    address_->setStyleSheet("background: transparent;");
    // The field has no frame of its own: the ring goes round the capsule it sits in.
    address_->setProperty(FocusRing::targetProperty, QVariant::fromValue<QObject*>(field));
    // Typing a new address withdraws the notice of the last attempt, because update() shows a
    // notice only while one of these two flags is set. Text set by the code skips this, which also
    // keeps update() from being entered again halfway through its own reset.
    connect(address_, &QLineEdit::textChanged, this, [this] {
        if (updating_) return;
        attempted_ = false;
        showHandoffNotice_ = false;
        update();
    });
    connect(address_, &QLineEdit::returnPressed, this, [this] { submit(); });
    row->addWidget(address_, 1);
    code_ = new QLineEdit(field);
    code_->setObjectName("code");
    code_->setFrame(false);
    QFont digits = fieldFont;
    digits.setFamily(QStringLiteral("monospace"));
    digits.setStyleHint(QFont::Monospace);
    code_->setFont(digits);
    code_->setPlaceholderText(qs(L("邮箱登录验证码", "Email sign-in code")));
    code_->setInputMethodHints(Qt::ImhDigitsOnly);
    code_->setStyleSheet("background: transparent;");
    code_->setProperty(FocusRing::targetProperty, QVariant::fromValue<QObject*>(field));
    // setText() emits textChanged again, so a correction returns here and leaves the redraw to
    // that nested call. The filter doesn't alter its own result, so the nesting stops after one
    // level.
    connect(code_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        const QString kept = filteredCode(typed);
        if (kept != typed) {
            code_->setText(kept);
            return;
        }
        if (!updating_) update();
    });
    connect(code_, &QLineEdit::returnPressed, this, [this] { submit(); });
    row->addWidget(code_, 1);
    column->addWidget(field);
    column->addSpacing(12);

    // The button starts without a title; update() gives it one for the current phase before the
    // constructor ends.
    submit_ = actionButton({}, form_, "submit");
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(submit_);
    column->addSpacing(9);
    notice_ = secondary({}, form_);
    notice_->setObjectName("notice");
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(notice_);
    column->addSpacing(12);
    resend_ = plainButton(qs(L("重新获取", "Resend")), form_, "resend");
    resend_->setStyleSheet(QStringLiteral("color: %1;").arg(MeadowStyle::accent(MeadowStyle::isDark(*this)).name()));
    connect(resend_, &QPushButton::clicked, this, [this] { requestCode(); });
    column->addWidget(resend_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    outer->addStretch(1);
    outer->addWidget(form_);
    outer->addStretch(1);
    return page;
}

QWidget* AccountScreen::buildSignedIn() {
    signedIn_ = new QWidget();
    auto* column = new QVBoxLayout(signedIn_);
    column->setContentsMargins(32, 0, 32, 20);
    column->setSpacing(13);
    column->addWidget(new AccountPortrait(AccountPortrait::savedLook(), options_.theme, QSize(134, 88), signedIn_), 0,
                      Qt::AlignHCenter);
    accountLabel_ = new QLabel(signedIn_);
    accountLabel_->setObjectName("accountAddress");
    QFont name = accountLabel_->font();
    name.setPixelSize(18);
    name.setWeight(QFont::DemiBold);
    accountLabel_->setFont(name);
    accountLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    accountLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(accountLabel_);
    offline_ = secondary(qs(L("暂时无法连接，请稍后重试。", "Unable to connect. Retry shortly.")), signedIn_);
    offline_->setObjectName("offline");
    offline_->setAlignment(Qt::AlignCenter);
    column->addWidget(offline_);
    signedInNotice_ = secondary({}, signedIn_);
    signedInNotice_->setObjectName("signedInNotice");
    signedInNotice_->setWordWrap(true);
    signedInNotice_->setAlignment(Qt::AlignCenter);
    signedInNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(signedInNotice_);
    invite_ = actionButton(qs(L("邀请一位伙伴", "Invite a partner")), signedIn_, "invite");
    invite_->setMinimumWidth(180);
    connect(invite_, &QPushButton::clicked, this, [this] { invitePartner(); });
    column->addWidget(invite_, 0, Qt::AlignHCenter);
    auto* footnote = secondary(qs(L("在这台电脑上保持登录，退出账号会移除本机凭据。",
                                    "Stay signed in on this computer. Signing out removes the saved session.")),
                               signedIn_);
    QFont small = footnote->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    footnote->setFont(small);
    footnote->setWordWrap(true);
    footnote->setAlignment(Qt::AlignCenter);
    column->addWidget(footnote);
    auto* line = new QFrame(signedIn_);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: rgba(128,128,128,60);");
    column->addWidget(line);
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    row->addStretch(1);
    signOut_ = plainButton(qs(L("退出登录", "Sign out")), signedIn_, "signOut");
    connect(signOut_, &QPushButton::clicked, this, [this] { signOut(); });
    row->addWidget(signOut_);
    column->addLayout(row);
    column->addStretch(1);
    return signedIn_;
}

// Spaces, letters and full-width digits are dropped one by one, so a code pasted with other text
// still works: "Code: 482 913" becomes "482913". Digits after the sixth are ignored, so "12a
// 34567" gives "123456".
QString AccountScreen::filteredCode(const QString& typed) {
    QString kept;
    for (QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && kept.size() < 6) kept += c;
    return kept;
}

// The same form is used for checking, for sending and for comparing with the session's sentTo(),
// which is stored normalized as well. Comparing the raw text instead would treat a change of case
// as a different address.
std::string AccountScreen::normalizedAddress() const { return AccountEmail::normalized(address_->text().toStdString()); }

bool AccountScreen::validEmail() const { return AccountEmail::isValid(normalizedAddress()); }

bool AccountScreen::showsSignedIn() const { return pages_->currentIndex() == 1; }

// Derived from the phase of the form, not from Qt's focus, so it gives the same answer when the
// window is inactive or not yet shown.
std::optional<AccountScreen::Field> AccountScreen::focused() const {
    if (showsSignedIn()) return std::nullopt;
    return enteringCode_ ? Field::code : Field::address;
}

void AccountScreen::setFocusTo(Field field) {
    QLineEdit* target = field == Field::code ? code_ : address_;
    target->setFocus(Qt::OtherFocusReason);
}

// Picks up a sign-in that is already under way. If the session has sent a code and the address
// field is empty, as when the screen is opened anew, the address is filled in and the form goes
// straight to the code phase. A notice with no code pending is shown at once, although nothing has
// been attempted here.
void AccountScreen::formAppeared() {
    if (commerce_.sentTo() && address_->text().isEmpty()) {
        updating_ = true;
        address_->setText(qs(*commerce_.sentTo()));
        updating_ = false;
        enteringCode_ = true;
    }
    showHandoffNotice_ = !commerce_.notice().empty() && !commerce_.sentTo();
    setFocusTo(enteringCode_ ? Field::code : Field::address);
}

// Hides QWidget::update(): within this class the name means copying state into the widgets, not
// scheduling a repaint. It can run at any publish, including in the middle of a session call made
// by this screen, so it must cope with every state in between.
void AccountScreen::update() {
    // A change of the account switches the page; leaving the signed-in screen shows a fresh form.
    if (commerce_.account() != shownAccount_) {
        const bool signedOut = !commerce_.account();
        shownAccount_ = commerce_.account();
        if (signedOut) {
            // The fields are emptied under the guard, since each clear() would otherwise start
            // another update() before the phase and the flags below are reset.
            updating_ = true;
            address_->clear();
            code_->clear();
            updating_ = false;
            enteringCode_ = false;
            attempted_ = false;
            formAppeared();
        }
    }
    // A notice that arrives with no account and no code pending didn't come from this form's code
    // phase, so it is shown without an attempt. When the service ends a session, for example, the
    // account goes first with an empty notice, which resets the form; the message follows as a
    // second publish and becomes visible here.
    if (commerce_.notice() != lastNotice_) {
        lastNotice_ = commerce_.notice();
        if (!commerce_.account() && !commerce_.sentTo()) showHandoffNotice_ = !lastNotice_.empty();
    }

    const bool busy = commerce_.busy();
    spinner_->setVisible(busy);
    pages_->setCurrentIndex(commerce_.account() ? 1 : 0);
    const QString notice = qs(commerce_.notice());

    if (commerce_.account()) {
        signedIn_->setEnabled(!busy);
        accountLabel_->setText(qs(*commerce_.account()));
        accountLabel_->setToolTip(accountLabel_->text());
        offline_->setVisible(commerce_.offline());
        signedInNotice_->setText(notice);
        signedInNotice_->setVisible(!notice.isEmpty());
        // Asked again at each redraw, as the pairing can change while the screen is open.
        invite_->setVisible(!pairingStored());
        return;
    }

    // Disabling the form during a call also freezes the address, so the one shown stays the one
    // that was sent.
    form_->setEnabled(!busy);
    title_->setText(qs(enteringCode_ ? L("输入验证码", "Enter the code") : L("邮箱登录", "Sign in by email")));
    hint_->setVisible(!enteringCode_);
    sentRow_->setVisible(enteringCode_);
    const std::string address = normalizedAddress();
    sentLine_->setText(qs(L("验证码已发至 {0}", "Code sent to {0}", address)));
    sentLine_->setToolTip(qs(address));
    addressSymbol_->setText(enteringCode_ ? QStringLiteral("#") : QStringLiteral("✉"));
    address_->setVisible(!enteringCode_);
    code_->setVisible(enteringCode_);
    submit_->setText(qs(enteringCode_ ? L("验证并登录", "Sign in") : L("获取验证码", "Get code")));
    // Only the length needs checking for a code, because the field's filter has already limited it
    // to digits.
    submit_->setEnabled(enteringCode_ ? code_->text().size() == 6 : validEmail());
    notice_->setText(notice);
    notice_->setVisible((attempted_ || showHandoffNotice_) && !notice.isEmpty());
    resend_->setVisible(enteringCode_);
}

// Used for the first request and for Resend alike, so any old code is cleared first. The attempt
// is marked before the call because the session may answer at once, for example with the seconds
// still to wait.
void AccountScreen::requestCode() {
    if (commerce_.busy() || !validEmail()) return;
    updating_ = true;
    code_->clear();
    updating_ = false;
    attempted_ = true;
    const std::string address = normalizedAddress();
    QPointer<AccountScreen> self(this);
    commerce_.signIn(address, "", [self, address] {
        if (!self) return;
        // The phase follows what the session holds, not whether this request succeeded. A request
        // refused because it came too soon leaves sentTo() at the same address, so the form stays
        // with the code; a failed first request leaves it different, and the address stays open
        // for correction.
        self->enteringCode_ = self->commerce_.sentTo() == address;
        self->setFocusTo(self->enteringCode_ ? Field::code : Field::address);
        self->update();
    });
    update();
}

// Return in a field arrives here even when the button is disabled, so the conditions are tested
// again. In the code phase the address must still be the one the code was sent to.
void AccountScreen::submit() {
    if (commerce_.busy()) return;
    if (!enteringCode_) return requestCode();
    if (code_->text().size() != 6) return;
    const std::string address = normalizedAddress();
    if (commerce_.sentTo() != address) return;
    attempted_ = true;
    QPointer<AccountScreen> self(this);
    commerce_.signIn(address, code_->text().toStdString(), [self] {
        if (!self) return;
        self->updating_ = true;
        // The code is cleared whatever the result was. After a failure the cursor goes back to the
        // empty field, ready for another code.
        self->code_->clear();
        self->updating_ = false;
        if (!self->commerce_.account()) self->setFocusTo(Field::code);
        self->update();
    });
    update();
}

// Only the form steps back; the session keeps the address it sent to. Asking again for the same
// address too early therefore brings the code phase back with a waiting notice, and the earlier
// mail can still be used.
void AccountScreen::edit() {
    enteringCode_ = false;
    attempted_ = false;
    updating_ = true;
    code_->clear();
    updating_ = false;
    setFocusTo(Field::address);
    update();
}

void AccountScreen::signOut() {
    updating_ = true;
    code_->clear();
    address_->clear();
    updating_ = false;
    enteringCode_ = false;
    attempted_ = false;
    commerce_.signOut();
    update();
}

// The first closer that exists wins: the option, then the host's dismiss, then the top-level
// window. The screen closes itself when it is that window.
void AccountScreen::closeScreen() {
    if (options_.closeWindow) return options_.closeWindow();
    if (dismiss) return dismiss();
    if (QWidget* top = window(); top && top != this) top->close();
    else close();
}

void AccountScreen::invitePartner() {
    // Closing may delete this screen, so the menu is copied to a local and nothing below touches a
    // member.
    CircleMenu* menu = menu_;
    closeScreen();
    // After the screen has gone, so the invitation window is not stacked under a closing sheet.
    // The menu's own QMenu is the context, so that the call is dropped with the menu.
    if (menu) QTimer::singleShot(0, &menu->item(), [menu] { menu->startPlay(); });
}

// Each showing asks the session for fresh access data. Without an account, refresh() does nothing.
void AccountScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    commerce_.refresh();
}

void AccountScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through click(), so it runs the same handlers as the mouse. With a back
        // button it returns to the settings rather than closing.
        if (back_) back_->click();
        else close_->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace fernlow::app
