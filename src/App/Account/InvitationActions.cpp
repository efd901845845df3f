/*
 * Builds one widget holding the paired, inviting and joining parts, and shows or hides them from a
 * few state fields. User actions go through send() or accept(), which mark the view as working,
 * start a request and store the outcome from its callback. finish() then ends the working state,
 * and update() redraws everything from the state, as it also does when the account session reports
 * a change. Callbacks hold a guarded pointer, because a reply can arrive after the widget is gone.
 */
#include "App/Account/InvitationActions.h"

#include "App/Widgets/MeadowActionButton.h"

#include "App/Account/AccountEmail.h"
#include "App/Account/AccountPortrait.h"
#include "App/Circle/CircleMenu.h"
#include "App/Account/Commerce.h"
#include "App/Widgets/MeadowStyle.h"
#include "Circle/Relay/Pairing.h"
#include "Circle/Relay/RelayHost.h"
#include "Platform/Log.h"
#include "SceneBase/Text.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace fernlow::app {

using scene::L;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string cardNote() {
    return L("请私下分享，7 天内首位接受的人会成为你的伙伴。",
             "Share privately. The first person to accept within 7 days becomes your partner.");
}
std::string emailNote() {
    return L("邮件会显示你的邮箱，仅收件人可以接受。", "Your email is visible to the recipient. Only they can accept.");
}
std::string codeNote() { return L("仅限一次，5 分钟内有效。请私下分享。", "Single use. Share privately within 5 minutes."); }
std::string noCodeNeeded() { return L("接受邀请后无需再输入配对码。", "No pairing code is needed after you accept."); }

QLabel* secondary(const QString& text, QWidget* parent, const char* name = nullptr) {
    QLabel* label = MeadowStyle::secondaryLabel(text, parent, name);
    label->setWordWrap(true);
    return label;
}

// A prominent button is the panel's action capsule, which follows the appearance as it paints.
QPushButton* button(const QString& title, QWidget* parent, const char* name, bool prominent = false) {
    QPushButton* made = prominent ? new MeadowActionButton(title, parent) : new QPushButton(title, parent);
    made->setObjectName(name);
    // An auto-default button in a dialog can be pressed by Enter, which would compete with the
    // Return handling of the entry field.
    made->setAutoDefault(false);
    return made;
}

std::string websiteBase() { return circle::RelayHost::accounts(); }

} // namespace

// One set of functions is shared by all instances and handed out by reference, so replacing a
// member changes the behaviour of widgets that already exist.
InvitationActions::Seams& InvitationActions::seams() {
    static Seams value{
        [](const std::string&, std::function<void(std::optional<Joined>, std::optional<std::string>)> done) {
            // This default answers before the call returns, so accept() must have its working
            // state set before it calls join.
            done(std::nullopt, CircleMenu::unavailable());
        },
        [](CircleMenu*) { platform::logInfo("account", "Pairing codes are not available yet"); },
        [](const std::string& text) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (!clipboard) return false;
            clipboard->clear();
            clipboard->setText(QString::fromStdString(text));
            // Setting the text reports no result, so success is judged by reading it back;
            // clearing first keeps an older, equal text from passing for a successful write.
            return clipboard->text() == QString::fromStdString(text);
        },
    };
    return value;
}

std::string InvitationActions::failureText(const platform::Error& error) {
    const auto failure = circle::Pairing::Failure::from(error);
    // An error that carries no pairing status becomes -1, which no case matches, and so gets the
    // general connection text.
    switch (failure ? failure->status : -1) {
    case 400: return L("请填写对方的有效邮箱，不能邀请自己。", "Enter your partner’s email, different from yours.");
    case 403: return L("请用收件邮箱登录", "Use the invited address");
    case 404: return L("这份邀请已失效", "Invitation unavailable");
    case 409: return L("配对或邀请状态已变化，请查看最新状态。", "Pairing or invitation status changed. Please check again.");
    case 429: return L("操作次数过多，请稍后再试。", "Too many attempts. Please try again later.");
    case 502: return L("邮件发送失败，请稍后重试。", "Email delivery failed. Try again shortly.");
    default: return L("暂时无法连接，请稍后重试。", "Unable to connect. Retry shortly.");
    }
}

// A null commerce selects the shared session. The account is copied and stays fixed for the
// widget's life, which lets replies be compared with the address the view was made for.
InvitationActions::InvitationActions(CircleMenu* menu, std::string account, bool joining, std::function<void()> close,
                                     QWidget* parent, Commerce* commerce)
    : QWidget(parent), commerce_(commerce ? *commerce : Commerce::shared()), menu_(menu), account_(std::move(account)),
      joining_(joining), close_(std::move(close)) {
    setObjectName("invitationActions");
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    // Keeps the widget at its layout's size hint, so it grows and shrinks as update() shows and
    // hides parts.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // Header.
    auto* header = new QHBoxLayout();
    header->addWidget(new AccountPortrait(AccountPortrait::savedLook(), scene::Theme::golden(), QSize(51, 51), this, false));
    auto* names = new QVBoxLayout();
    names->setSpacing(3);
    title_ = new QLabel(this);
    title_->setObjectName("title");
    QFont big = title_->font();
    big.setPixelSize(20);
    big.setWeight(QFont::DemiBold);
    title_->setFont(big);
    names->addWidget(title_);
    auto* address = secondary(qs(account_), this, "account");
    address->setWordWrap(false);
    address->setToolTip(qs(account_));
    names->addWidget(address);
    header->addLayout(names);
    header->addStretch(1);
    spinner_ = new QProgressBar(this);
    // An empty range makes the bar a busy indicator without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(40, 6);
    header->addWidget(spinner_);
    done_ = button(qs(L("完成", "Done")), this, "done");
    connect(done_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    header->addWidget(done_);
    column->addLayout(header);

    // Paired.
    pairedPart_ = new QWidget(this);
    auto* paired = new QVBoxLayout(pairedPart_);
    paired->setContentsMargins(0, 0, 0, 0);
    pairedNotice_ = new QLabel(pairedPart_);
    pairedNotice_->setObjectName("pairedNotice");
    pairedNotice_->setWordWrap(true);
    paired->addWidget(pairedNotice_);
    reconnect_ = button(qs(L("重新连接", "Reconnect")), pairedPart_, "reconnect");
    connect(reconnect_, &QPushButton::clicked, this, [this] { commerce_.refresh(); });
    paired->addWidget(reconnect_, 0, Qt::AlignLeft);
    column->addWidget(pairedPart_);

    // Inviting.
    invitePart_ = new QWidget(this);
    auto* invite = new QVBoxLayout(invitePart_);
    invite->setContentsMargins(0, 0, 0, 0);
    invite->setSpacing(14);
    choosing_ = new QWidget(invitePart_);
    auto* choose = new QVBoxLayout(choosing_);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->setSpacing(10);
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    methods_ = new QButtonGroup(this);
    methods_->setExclusive(true);
    const std::pair<Method, std::pair<std::string, const char*>> kinds[] = {
        {Method::card, {L("分享贺卡", "Postcard"), "method-card"}},
        {Method::email, {L("邮件邀请", "Email"), "method-email"}},
        {Method::code, {L("配对码", "Pairing code"), "method-code"}}};
    for (const auto& [kind, label] : kinds) {
        auto* segment = button(qs(label.first), choosing_, label.second);
        segment->setCheckable(true);
        segment->setAccessibleDescription(qs(L("邀请朋友", "Invite a friend")));
        // The enum value serves as the button id here and as the page index in update(), so the
        // pages below must be added in the order card, email, code. For example, Method::email is
        // 1 and selects the second page.
        methods_->addButton(segment, static_cast<int>(kind));
        segments->addWidget(segment, 1);
        connect(segment, &QPushButton::clicked, this, [this, kind = kind] { setMethod(kind); });
    }
    // Id 0 is Method::card, the initial value of method_.
    methods_->button(0)->setChecked(true);
    choose->addLayout(segments);
    note_ = secondary({}, choosing_, "note");
    choose->addWidget(note_);
    controls_ = new QStackedWidget(choosing_);
    // The pages are made without a parent; the stacked widget takes ownership when each is added.
    auto* cardPage = new QWidget();
    auto* cardRow = new QHBoxLayout(cardPage);
    cardRow->setContentsMargins(0, 0, 0, 0);
    auto* copy = button(QStringLiteral("🔗 ") + qs(L("复制邀请链接", "Copy invitation link")), cardPage, "copyLink", true);
    connect(copy, &QPushButton::clicked, this, [this] { send(Method::card); });
    cardRow->addWidget(copy);
    auto* postcard = button(qs(L("分享贺卡", "Postcard")), cardPage, "postcard");
    connect(postcard, &QPushButton::clicked, this, [this] { commerce_.openAccount(true); });
    cardRow->addWidget(postcard);
    cardRow->addStretch(1);
    controls_->addWidget(cardPage);
    auto* emailPage = new QWidget();
    auto* emailRow = new QHBoxLayout(emailPage);
    emailRow->setContentsMargins(0, 0, 0, 0);
    recipient_ = new QLineEdit(emailPage);
    recipient_->setObjectName("recipient");
    recipient_->setPlaceholderText(qs(L("对方的邮箱", "Your partner’s email")));
    // Each edit runs update() again, because the send button depends on the address typed so far.
    connect(recipient_, &QLineEdit::textChanged, this, [this] { update(); });
    emailRow->addWidget(recipient_, 1);
    emailSend_ = button(qs(L("邮件邀请", "Email")), emailPage, "sendEmail", true);
    connect(emailSend_, &QPushButton::clicked, this, [this] { send(Method::email); });
    emailRow->addWidget(emailSend_);
    controls_->addWidget(emailPage);
    auto* codePage = new QWidget();
    auto* codeRow = new QHBoxLayout(codePage);
    codeRow->setContentsMargins(0, 0, 0, 0);
    auto* pairing = button(QStringLiteral("# ") + qs(L("生成配对码", "Get pairing code")), codePage, "pairingCode");
    connect(pairing, &QPushButton::clicked, this, [this] {
        // The menu is copied out before closing, since closing may end this widget; after close_
        // runs, no member is read. The code is shown outside this window, which is why it closes
        // first.
        CircleMenu* menu = menu_;
        if (close_) close_();
        if (seams().generatePairingCode) seams().generatePairingCode(menu);
    });
    codeRow->addWidget(pairing);
    codeRow->addStretch(1);
    controls_->addWidget(codePage);
    choose->addWidget(controls_);
    invite->addWidget(choosing_);

    invited_ = new QWidget(invitePart_);
    auto* waiting = new QVBoxLayout(invited_);
    waiting->setContentsMargins(0, 0, 0, 0);
    auto* waitingRow = new QHBoxLayout();
    waitingRow->addWidget(new QLabel(QStringLiteral("✓ ") + qs(L("等待伙伴加入", "Waiting for partner")), invited_));
    waitingRow->addStretch(1);
    auto* manage = button(qs(L("管理邀请", "Manage invitation")), invited_, "manage");
    manage->setFlat(true);
    connect(manage, &QPushButton::clicked, this, [this] { commerce_.openAccount(true); });
    waitingRow->addWidget(manage);
    waiting->addLayout(waitingRow);
    auto* again = button(qs(L("复制邀请链接", "Copy invitation link")), invited_, "copyAgain");
    again->setFlat(true);
    // The earlier link is not kept, so copying again makes a new card request and takes the link
    // from its reply.
    connect(again, &QPushButton::clicked, this, [this] { send(Method::card); });
    waiting->addWidget(again, 0, Qt::AlignLeft);
    invite->addWidget(invited_);
    auto* line = new QFrame(invitePart_);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: rgba(128,128,128,60);");
    invite->addWidget(line);
    column->addWidget(invitePart_);

    // Joining.
    entryPart_ = new QWidget(this);
    auto* entry = new QVBoxLayout(entryPart_);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(8);
    auto* heading = new QLabel(qs(L("邀请链接", "Invitation link") + " / " + L("配对码", "Pairing code")), entryPart_);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    entry->addWidget(heading);
    auto* entryRow = new QHBoxLayout();
    incoming_ = new QLineEdit(entryPart_);
    incoming_->setObjectName("incoming");
    incoming_->setPlaceholderText(QStringLiteral("https://… / 123456"));
    incoming_->setAccessibleName(qs(L("邀请链接", "Invitation link") + " / " + L("配对码", "Pairing code") + "…"));
    connect(incoming_, &QLineEdit::textChanged, this, [this] { update(); });
    // Return reaches accept() even while the Join button is disabled, so accept() does its own
    // check of the text.
    connect(incoming_, &QLineEdit::returnPressed, this, [this] { accept(); });
    entryRow->addWidget(incoming_, 1);
    join_ = button(qs(L("加入", "Join")), entryPart_, "join", true);
    connect(join_, &QPushButton::clicked, this, [this] { accept(); });
    entryRow->addWidget(join_);
    entry->addLayout(entryRow);
    feedbackLabel_ = secondary({}, entryPart_, "feedback");
    feedbackLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    entry->addWidget(feedbackLabel_);
    column->addWidget(entryPart_);

    // Registered only after all the parts exist, because update() uses them without null checks.
    // The direct call that follows sets the first state without waiting for a session change.
    observer_ = commerce_.addObserver([this] { update(); });
    update();
}

// The observer holds a plain pointer to this widget, so it must be removed before the widget goes.
InvitationActions::~InvitationActions() { commerce_.removeObserver(observer_); }

// Requires a known access state, a pair in it, and that pair being joined; a pair that is not
// joined yet still shows the inviting and joining parts.
bool InvitationActions::paired() const {
    const auto& access = commerce_.latestAccess();
    return access && access->pair && access->pair->joined;
}

std::string InvitationActions::feedback() const { return feedback_; }

// Both the send button's check and the request use this normalized form, so they agree on what was
// typed.
std::string InvitationActions::recipient() const {
    return AccountEmail::normalized(recipient_->text().toStdString());
}

void InvitationActions::setFeedback(std::string text) {
    feedback_ = std::move(text);
    update();
}

// Choosing another method drops the feedback of the previous one; choosing the current method
// again keeps it.
void InvitationActions::setMethod(Method method) {
    if (method_ == method) return;
    method_ = method;
    feedback_.clear();
    update();
}

// Hides QWidget::update() and does not request a repaint: it sets every changing part from the
// current state. It can be called at any time and any number of times, so code that changes a
// state field calls it instead of touching single widgets.
void InvitationActions::update() {
    const bool isPaired = paired();
    // Covers this view's own request as well as work the session is doing for others; either one
    // disables the controls.
    const bool busy = working_ || commerce_.busy();
    title_->setText(qs(isPaired ? L("从今天起，一起放羊", "You’re together now") : L("一起放羊", "Share meadow")));
    spinner_->setVisible(busy);
    // Escape follows this state too, as keyPressEvent() checks the button before it closes the
    // window.
    done_->setEnabled(!busy);
    pairedPart_->setVisible(isPaired);
    pairedNotice_->setText(qs(commerce_.notice()));
    pairedNotice_->setVisible(!commerce_.notice().empty());
    reconnect_->setVisible(commerce_.offline());
    reconnect_->setEnabled(!busy);
    // A joining view shows only the entry part, an inviting view shows both this and the entry
    // part, and a paired view shows neither.
    invitePart_->setVisible(!isPaired && !joining_);
    invitePart_->setEnabled(!busy);
    choosing_->setVisible(!sent_);
    invited_->setVisible(sent_);
    // Needed when setMethod() is called from code, where no click has checked the segment.
    methods_->button(static_cast<int>(method_))->setChecked(true);
    controls_->setCurrentIndex(static_cast<int>(method_));
    note_->setText(qs(method_ == Method::card ? cardNote() : method_ == Method::email ? emailNote() : codeNote()));
    const std::string address = recipient();
    emailSend_->setEnabled(!address.empty() && address != account_);
    entryPart_->setVisible(!isPaired);
    entryPart_->setEnabled(!busy);
    // Uses the same parser as accept(), so the button is enabled just for text that accept() would
    // take.
    join_->setEnabled(BrindoInput::parse(incoming_->text().toStdString()).has_value());
    feedbackLabel_->setText(qs(feedback_));
    feedbackLabel_->setVisible(!feedback_.empty());
}

// Common end of a request. Each path of a callback whose widget still exists has to reach it, or
// the view stays disabled with its spinner running.
void InvitationActions::finish() {
    working_ = false;
    update();
}

// Requests a card or e-mail invitation. A second call during a request is ignored, and so is the
// code method, whose flow runs through the menu instead.
void InvitationActions::send(Method kind) {
    if (working_ || kind == Method::code) return;
    // Read before the request starts, so later changes to the field do not affect it. It is passed
    // along for a card as well, where it may be empty.
    const std::string address = recipient();
    working_ = true;
    update();
    // Becomes null when the widget is destroyed, for example when the panel replaces it for
    // another account during the request.
    QPointer<InvitationActions> self(this);
    commerce_.invitation(kind == Method::card ? "card" : "email", address,
                         [self, kind](platform::Result<InvitationReply> reply) {
        if (!self) return;
        if (!reply) {
            // A reply for another account belongs to a view that is going; it shows nothing.
            if (!Commerce::isCancelled(reply.error())) self->feedback_ = failureText(reply.error());
            return self->finish();
        }
        // The session may have moved to another account meanwhile; a successful reply is then
        // dropped without feedback and without marking anything as sent.
        if (self->commerce_.account() != self->account_) return self->finish();
        const auto& item = reply.value().invitation;
        // A reply can succeed without carrying an invitation; there is then no token to build a
        // link from, and the choice of methods stays visible.
        if (!item) return self->finish();
        // Replaces the method choice with the waiting row. Nothing here resets it, so the row
        // stays until the widget is replaced or the account is paired.
        self->sent_ = true;
        if (kind == Method::card) {
            // The token sits after "#", a part of the URL that browsers do not send to the server
            // when they request the page.
            const std::string link = websiteBase() + "/account/#invite=" + item->token;
            // An unset seam counts as a refused write, so the link is shown instead.
            const bool copied = seams().writeClipboard && seams().writeClipboard(link);
            // The line is selectable, so a link the clipboard refused can still be copied by hand.
            self->feedback_ = copied ? L("已复制邀请", "Invitation copied") + " " + (item->email ? emailNote() : cardNote())
                                     : link;
        } else {
            // Clearing the field triggers update() through textChanged while the request still
            // counts as working; finish() below does the final one.
            self->recipient_->clear();
            self->feedback_ = noCodeNeeded();
        }
        self->finish();
    });
}

// Takes either a link or a code from the entry field. Text that does not parse, a running request
// or an account already paired ends the call silently.
void InvitationActions::accept() {
    const auto entry = BrindoInput::parse(incoming_->text().toStdString());
    if (!entry) return;
    if (working_ || paired()) return;
    working_ = true;
    update();
    QPointer<InvitationActions> self(this);
    // A link is accepted through the account session, whereas a code is claimed through the join
    // seam, whose result can be a pasture or a duo.
    if (entry->kind == BrindoInput::Kind::link) {
        commerce_.invitation("accept", entry->value, [self](platform::Result<InvitationReply> reply) {
            if (!self) return;
            if (reply) {
                // The field is cleared only on success, so after a failure the same link can be
                // tried again or corrected.
                self->incoming_->clear();
                self->feedback_ = noCodeNeeded();
            } else if (!Commerce::isCancelled(reply.error())) {
                self->feedback_ = failureText(reply.error());
            }
            self->finish();
        });
        return;
    }
    seams().join(entry->value, [self](std::optional<Joined> joined, std::optional<std::string> problem) {
        if (!self) return;
        if (!joined) {
            // The hub's own text is preferred; a missing or empty one gives way to the general
            // text about codes.
            self->feedback_ = problem && !problem->empty()
                                  ? *problem
                                  : L("配对码无效、已使用或已过期。", "Invalid, used or expired pairing code.");
            // Shows the problem at once, while working_ is still true. The controls stay disabled
            // until the refresh has ended, so the next attempt starts from the refreshed access
            // state.
            self->update();
            self->commerce_.refresh([self] {
                if (self) self->finish();
            });
            return;
        }
        // A duo leaves the window open, where the paired part appears once the session reports the
        // joined pair; a joined pasture closes it.
        if (*joined == Joined::duo) {
            self->incoming_->clear();
            return self->finish();
        }
        if (self->close_) self->close_();
        // Closing may have destroyed the widget, so the guarded pointer is tested again before it
        // is used.
        if (self) self->finish();
    });
}

void InvitationActions::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Records that this showing asked for focus in the entry field, not whether the field really
    // has it; entryFocused() reports this value.
    entering_ = joining_;
    if (joining_) incoming_->setFocus(Qt::OtherFocusReason);
}

void InvitationActions::keyPressEvent(QKeyEvent* event) {
    // Escape acts as a click on Done, so both close by the same path. While the button is disabled
    // the key goes on to the default handling and a running request keeps the window open.
    if (event->key() == Qt::Key_Escape && done_->isEnabled()) {
        done_->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace fernlow::app
