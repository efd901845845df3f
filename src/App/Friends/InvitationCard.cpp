/*
 * Builds and drives the card through which a person shows a pairing code, asks for a new one, or
 * enters a friend's. Input from the widgets and data from update() change a few fields (the
 * invitation, the draft, the problem, the join and copied flags), and refresh() then redraws from
 * them, with face() deciding which of four faces is shown. Requests leave through submit() to the
 * pairing callback, whose answer comes back as a problem text or nothing. Callbacks that can
 * outlive the card hold a weak ticket to it and do nothing once it is gone.
 */
#include "App/Friends/InvitationCard.h"

#include "App/Circle/PairCode.h"
#include "App/Circle/PairingInputParser.h"
#include "App/Circle/CircleMenu.h"
#include "App/Portraits/FriendPortrait.h"
#include "SceneBase/Text.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fernlow::app {

using scene::L;

namespace {



// Drops ASCII whitespace and dashes, so "12 3-456" becomes "123456". Only checkDraft() uses the
// result, to judge what was typed; the parser in inputFor() gets the draft as it stands.
std::string compacted(std::string_view text) {
    std::string compact;
    for (char c : text)
        if (!isAsciiSpace(c) && c != '-') compact += c;
    return compact;
}

QPushButton* action(const std::string& title, QWidget* parent) {
    auto* button = new QPushButton(QString::fromStdString(title), parent);
    button->setMinimumHeight(39);
    QFont font = button->font();
    font.setPointSize(14);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    // The pale blue of the card's main actions, with dark text that stays readable in both schemes.
    button->setStyleSheet("QPushButton { background: rgb(194, 224, 255); color: rgb(14, 48, 82); border: none; "
                          "border-radius: 19px; padding: 0 12px; } "
                          "QPushButton:disabled { background: rgba(194, 224, 255, 0.55); color: rgba(14, 48, 82, 0.6); }");
    return button;
}

} // namespace

// The entry is applied only after every widget exists, because applyEntry() can submit at once,
// and submit() calls refresh(), which touches the heading, the row and the bottom button.
InvitationCard::InvitationCard(const FriendList::Invitation& invitation, Pair pair, Copy copy, AccountPair accountPair,
                               QWidget* parent)
    : QWidget(parent), invitation_(invitation), pair_(std::move(pair)), copy_(std::move(copy)),
      accountPair_(std::move(accountPair)), ticket_(std::make_shared<InvitationCard*>(this)) {
    setObjectName("invitationCard");
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    stack->setContentsMargins(18, 0, 18, 4);
    stack->addWidget(new FriendPortrait(scene::SheepLook(), 65, false, this), 0, Qt::AlignHCenter);

    heading_ = new QLabel(this);
    heading_->setObjectName("heading");
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setWordWrap(true);
    heading_->setFixedHeight(34);
    stack->addWidget(heading_);
    stack->addSpacing(6);

    // The order in which pages are added is a contract with refresh(), which selects them by
    // index: 0 invite, 1 code with its copy button, 2 new code, 3 the entry field. The fixed
    // height keeps the card from jumping when the page changes.
    row_ = new QStackedWidget(this);
    row_->setFixedHeight(39);
    invite_ = action(L("邀请朋友", "Invite a friend"), row_);
    QObject::connect(invite_, &QPushButton::clicked, this, [this] { inviteAction(); });
    row_->addWidget(invite_);

    auto* codeRow = new QWidget(row_);
    auto* codeLine = new QHBoxLayout(codeRow);
    codeLine->setContentsMargins(0, 0, 0, 0);
    codeLine->setSpacing(8);
    code_ = new QLabel(codeRow);
    code_->setObjectName("code");
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSize(24);
    digits.setWeight(QFont::DemiBold);
    digits.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code_->setFont(digits);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLine->addWidget(code_, 1);
    copyButton_ = action(L("复制", "Copy"), codeRow);
    copyButton_->setFixedWidth(84);
    QObject::connect(copyButton_, &QPushButton::clicked, this, [this] { copyCode(); });
    codeLine->addWidget(copyButton_);
    row_->addWidget(codeRow);

    renew_ = action(L("重新生成", "New code"), row_);
    QObject::connect(renew_, &QPushButton::clicked, this, [this] { newCode(); });
    row_->addWidget(renew_);

    auto* joinRow = new QWidget(row_);
    auto* joinLine = new QHBoxLayout(joinRow);
    joinLine->setContentsMargins(0, 0, 0, 0);
    joinLine->setSpacing(9);
    field_ = new QLineEdit(joinRow);
    field_->setObjectName("codeField");
    field_->setAlignment(Qt::AlignCenter);
    field_->setFixedHeight(36);
    QFont fieldFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fieldFont.setPointSize(17);
    fieldFont.setWeight(QFont::Medium);
    field_->setFont(fieldFont);
    // The popover's focus ring shows that the field has the typing; the field draws no second line of its own.
    field_->setStyleSheet("QLineEdit { border-radius: 18px; padding: 0 9px; background: rgba(128, 128, 128, 0.13); "
                          "border: 1px solid transparent; }");
    // textEdited fires for the user's typing but not for setText() or clear(), so setDraft() can
    // write to the field without being called again from here.
    QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { setDraft(text.toStdString()); });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { join(); });
    joinLine->addWidget(field_, 1);
    joinButton_ = action(L("加入", "Join"), joinRow);
    joinButton_->setFixedWidth(78);
    QObject::connect(joinButton_, &QPushButton::clicked, this, [this] { join(); });
    joinLine->addWidget(joinButton_);
    row_->addWidget(joinRow);
    stack->addWidget(row_);
    stack->addSpacing(5);

    bottom_ = new QPushButton(this);
    bottom_->setObjectName("bottom");
    bottom_->setFlat(true);
    bottom_->setMinimumHeight(30);
    QFont small = bottom_->font();
    small.setPointSize(13);
    small.setWeight(QFont::Medium);
    bottom_->setFont(small);
    QObject::connect(bottom_, &QPushButton::clicked, this, [this] { bottomAction(); });
    stack->addWidget(bottom_);

    std::weak_ptr<InvitationCard*> weak = ticket_;
    // Once a second is enough for a countdown in whole seconds, and it is also what turns the code
    // face into the expired one when no other event arrives. The other two faces show nothing that
    // depends on time.
    ticker_ = platform::RunLoop::main().every(1.0, [weak] {
        if (auto self = weak.lock()) {
            Face face = (*self)->face();
            if (face == Face::code || face == Face::expired) (*self)->refresh();
        }
    });
    applyEntry();
    refresh();
}

// A repeating timer would go on firing after the card is gone, so it is cancelled here, unless the
// main loop no longer exists.
InvitationCard::~InvitationCard() {
    if (platform::RunLoop::hasMain()) platform::RunLoop::main().cancel(ticker_);
}

// Expiry times are compared against the run loop's clock, the same one the popover's copy callback
// uses, so both agree on whether a code still counts.
double InvitationCard::now() const { return platform::RunLoop::main().clock().now(); }

// Takes new data and callbacks without rebuilding the widgets, so the draft and the join state
// survive unless the entry changes. The old invitation is copied first because each test below
// compares it with the new one.
void InvitationCard::update(const FriendList::Invitation& invitation, Pair pair, Copy copy, AccountPair accountPair) {
    const FriendList::Invitation old = invitation_;
    invitation_ = invitation;
    pair_ = std::move(pair);
    copy_ = std::move(copy);
    accountPair_ = std::move(accountPair);
    // A different expiry means a different code on show, and "Copied" was said of the previous
    // one.
    if (invitation.expires != old.expires) copied_ = false;
    // Applied on a change only: repeating it for the same entry would reopen a field the user had
    // left, or ask for another code on every update.
    if (invitation.entry != old.entry) applyEntry();
    // The field was disabled during the request and so lost the focus. The posted call runs after
    // refresh() has enabled it again, and does nothing outside the join face.
    if (old.busy && !invitation.busy) focusField();
    refresh();
}

// Yields what may be sent for a draft, or nothing. A code goes out in the parser's own form; any
// other kind the parser recognises passes only when links are accepted, and then as the untouched
// draft.
std::optional<std::string> InvitationCard::inputFor(std::string_view draft, bool acceptsLinks) {
    auto read = BrindoInput::parse(draft);
    if (!read) return std::nullopt;
    if (read->kind == BrindoInput::Kind::code) return read->value;
    if (acceptsLinks) return std::string(draft);
    return std::nullopt;
}

// Returns the complaint to show for a draft, or nothing while it is usable, empty, or may still
// grow into a code. For drafts the parser rejects, "12-3" compacts to "123" and stays quiet, while
// "12a" and "1234567" bring up "Enter six digits".
std::optional<std::string> InvitationCard::checkDraft(std::string_view draft, bool acceptsLinks) {
    const std::string compact = compacted(draft);
    if (inputFor(draft, acceptsLinks) || compact.empty()) return std::nullopt;
    if (acceptsLinks && draft.find("://") != std::string_view::npos)
        return L("这份邀请已失效", "Invitation unavailable");
    bool digits = compact.size() <= 6;
    // The plain range test works on bytes, so a full-width digit, which is several bytes in UTF-8,
    // does not count as a digit.
    for (char c : compact) digits = digits && c >= '0' && c <= '9';
    if (digits) return std::nullopt;
    return L("请输入六位数字", "Enter six digits");
}

// Rounds up, so a code with 0.2 seconds left still gives 1 and counts as valid, and 0 is reached
// only at the expiry itself.
long long InvitationCard::remaining(double expires, double now) {
    const double left = std::ceil(expires - now);
    // Written as a negated comparison so that NaN, for which every comparison is false, lands here
    // too. Both NaN and hugely negative values become -1, which reads as expired, instead of
    // reaching the integer cast.
    if (!(left > -1e15)) return -1;
    return static_cast<long long>(left);
}

// Minutes are not split into hours: 125 gives "2:05" and 3600 gives "60:00".
std::string InvitationCard::countdown(long long seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::optional<std::string> InvitationCard::input() const { return inputFor(draft_, invitation_.acceptsLinks); }

bool InvitationCard::canJoin() const { return input().has_value() && !invitation_.busy; }

// The order of the tests is the priority: while the user is entering a code, the join face stays
// even if the invitation has a valid code of its own. The expiry matters only when there is a
// code.
InvitationCard::Face InvitationCard::face() const {
    if (entering_) return Face::join;
    if (!invitation_.code) return Face::noCode;
    return remaining(invitation_.expires, now()) >= 1 ? Face::code : Face::expired;
}

std::string InvitationCard::heading() const {
    // A problem takes the heading's place on whichever face is shown, until it is reset or
    // replaced.
    if (problem_) return *problem_;
    switch (face()) {
    case Face::noCode: return L("还没有朋友加入", "No friends here yet");
    case Face::code:
        return L("我的邀请码", "My invite code") + "  " + countdown(remaining(invitation_.expires, now()));
    case Face::expired: return L("邀请码已过期", "Invite code expired");
    case Face::join:
        return invitation_.acceptsLinks ? L("邀请链接", "Invitation link") + " / " + L("配对码", "Pairing code")
                                        : L("输入朋友的邀请码", "Enter your friend’s code");
    }
    return {};
}

std::string InvitationCard::bottomTitle() const {
    if (entering_) return L("返回", "Back");
    if (accountPair_ || invitation_.acceptsLinks) return CircleMenu::joinTitle();
    return L("输入邀请码", "Enter invite code");
}

void InvitationCard::setDraft(const std::string& text) {
    draft_ = text;
    // Writing the same text back would move the cursor to the end, which would disturb someone
    // typing in the middle.
    if (field_->text().toStdString() != text) field_->setText(QString::fromStdString(text));
    problem_ = checkDraft(draft_, invitation_.acceptsLinks);
    refresh();
}

// Return in the field comes here as well as the button, so the draft is checked again; submit()
// turns away a request while another runs.
void InvitationCard::join() {
    if (auto value = input()) submit(*value);
}

// With an account callback the account's own flow takes over, told that this side is not joining.
// Otherwise the empty text sent to the pairing callback asks for a new code.
void InvitationCard::inviteAction() {
    if (accountPair_) {
        accountPair_(false);
        return;
    }
    submit({});
}

void InvitationCard::newCode() { submit({}); }

void InvitationCard::copyCode() {
    if (!invitation_.code) return;
    copied_ = copy_ && copy_(*invitation_.code);
    // Each press gets its own number, and a timer resets the label only if its number is still the
    // latest. Pressing twice therefore keeps "Copied" for the full time after the second press.
    const int generation = ++copyGeneration_;
    if (!copied_) {
        problem_ = L("复制失败，请重试", "Couldn’t copy. Try again.");
    } else {
        std::weak_ptr<InvitationCard*> weak = ticket_;
        platform::RunLoop::main().after(copiedFor, [weak, generation] {
            auto self = weak.lock();
            if (!self || (*self)->copyGeneration_ != generation) return;
            (*self)->copied_ = false;
            (*self)->refresh();
        });
    }
    refresh();
}

void InvitationCard::bottomAction() {
    if (accountPair_) {
        accountPair_(true);
        return;
    }
    problem_.reset();
    copied_ = false;
    // Makes a pending reset from copyCode() stale, since the copied flag has just been cleared
    // here.
    ++copyGeneration_;
    draft_.clear();
    field_->clear();
    entering_ = !entering_;
    refresh();
    if (entering_) focusField();
}

void InvitationCard::submit(const std::string& value) {
    if (invitation_.busy) return;
    problem_.reset();
    refresh();
    if (!pair_) return;
    std::weak_ptr<InvitationCard*> weak = ticket_;
    // The answer may come at once or long after, so the card is looked up again through its
    // ticket. No message clears the problem; a message in the join face also returns the focus to
    // the field for another try.
    pair_(value, [weak](std::optional<std::string> message) {
        auto self = weak.lock();
        if (!self) return;
        InvitationCard& card = **self;
        card.problem_ = std::move(message);
        if (card.problem_ && card.entering_) card.focusField();
        card.refresh();
    });
}

// Puts the card in the state the invitation asks for; no entry leaves it as it is. The join branch
// does not redraw, so callers must call refresh() afterwards, as the constructor and update() do.
void InvitationCard::applyEntry() {
    if (!invitation_.entry) return;
    if (*invitation_.entry == FriendList::Invitation::Entry::join) {
        entering_ = true;
        focusField();
        return;
    }
    entering_ = false;
    // A code that is still valid is simply shown; only a past expiry asks for a new one.
    if (invitation_.expires <= now()) submit({});
}

void InvitationCard::focusField() {
    // After the view has settled, and only while no request runs.
    std::weak_ptr<InvitationCard*> weak = ticket_;
    // The conditions are tested when the posted call runs, not when it is queued, because the user
    // may have gone back or a request may have started in between.
    platform::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self || (*self)->invitation_.busy || !(*self)->entering_) return;
        (*self)->field_->setFocus();
    });
}

void InvitationCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The heading's size follows the room it has.
    refresh();
}

void InvitationCard::refresh() {
    const Face shown = face();
    const bool busy = invitation_.busy;
    const QString wait = QString::fromStdString(L("请稍候…", "One moment…"));
    // A heading takes one line, shrinking to 85 % before its end is cut: wrapped in the slot, its first line would
    // be cut instead. A message may take two lines of a smaller size.
    const QString text = QString::fromStdString(heading());
    QFont font = heading_->font();
    font.setWeight(QFont::Medium);
    heading_->setWordWrap(problem_.has_value());
    if (problem_) {
        font.setPointSizeF(12);
        heading_->setText(text);
    } else {
        font.setPointSizeF(14);
        // The 36 is the layout's left and right margins, 18 each. The lower bound keeps the room
        // positive while the card is still narrower than that.
        const int room = std::max(1, width() - 36);
        const int natural = QFontMetrics(font).horizontalAdvance(text);
        // With a room of 300, a text 330 wide is set at about 12.7 points and fits; one 400 wide
        // would need 0.75, stops at 0.85 (11.9 points) and is then elided, measured in the reduced
        // font.
        if (natural > room) font.setPointSizeF(14 * std::max(0.85, double(room) / natural));
        heading_->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
    }
    heading_->setFont(font);
    // Two lines may not hold a long message, so the tooltip carries it whole.
    heading_->setToolTip(problem_ ? QString::fromStdString(*problem_) : QString());
    switch (shown) {
    case Face::noCode:
        row_->setCurrentIndex(0);
        invite_->setEnabled(!busy);
        invite_->setText(busy ? wait : QString::fromStdString(L("邀请朋友", "Invite a friend")));
        break;
    case Face::code:
        row_->setCurrentIndex(1);
        code_->setText(QString::fromStdString(invitation_.code.value_or("")));
        copyButton_->setText(QString::fromStdString(copied_ ? L("已复制", "Copied") : L("复制", "Copy")));
        break;
    case Face::expired:
        row_->setCurrentIndex(2);
        renew_->setEnabled(!busy);
        renew_->setText(busy ? wait : QString::fromStdString(L("重新生成", "New code")));
        break;
    case Face::join:
        row_->setCurrentIndex(3);
        field_->setEnabled(!busy);
        field_->setPlaceholderText(
            QString::fromStdString(invitation_.acceptsLinks ? std::string("123456") : L("六位数字", "6 digits")));
        field_->setAccessibleName(QString::fromStdString(invitation_.acceptsLinks ? CircleMenu::joinTitle()
                                                                                  : L("六位数字", "6 digits")));
        joinButton_->setEnabled(canJoin());
        joinButton_->setText(busy ? wait : QString::fromStdString(L("加入", "Join")));
        break;
    }
    bottom_->setText(QString::fromStdString(bottomTitle()));
    // Leaving or entering the join face has to wait until the running request has been answered.
    bottom_->setEnabled(!busy);
}

} // namespace fernlow::app
