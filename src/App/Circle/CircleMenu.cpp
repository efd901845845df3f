/*
 * Builds the shared-pasture menu from the state CircleActions reports and runs the flows its items
 * start. rebuild() reads that state and adds the items; a flow then asks through the alert
 * presenter, calls one of the actions and reports the outcome when its completion arrives. Signal
 * handlers and completions hold a weak reference to ticket_, so one that runs after the menu is
 * gone finds nothing to call. relayBusy_ and pairingBusy_ mark a code being made or joined, and
 * busy() combines them with the hub's and the account's own work to keep such operations from
 * overlapping.
 */
#include "App/Circle/CircleMenu.h"

#include "App/Circle/PairCode.h"
#include "App/Circle/PairingInputParser.h"
#include "App/Circle/CircleProgress.h"
#include "Circle/Hub/CircleHub.h"
#include "Records/MemberPath.h"
#include "Records/Uuid.h"
#include "Circle/Relay/PairingService.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Platform/RunLoop.h"
#include "Platform/SystemClock.h"
#include "SceneBase/Text.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <cmath>

namespace fernlow::app {

using scene::L;
using Mode = CircleActions::Mode;

namespace {

const std::string separator = "  ·  ";

// Tells the menu when its invitation window closes or is hidden for good.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(std::function<void()> closed) : closed_(std::move(closed)) {}

protected:
    // Watches without interfering: the event goes on to the base class, which does not consume it,
    // so the window still closes in its usual way.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && closed_) {
            // Called through a copy, so that the callable lasts for the whole call whatever the
            // call does to this object.
            auto closed = closed_;
            closed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> closed_;
};

// The colour's parts have to lie between 0 and 1. The 8-pixel circle leaves one pixel free on each
// side of the 10-pixel picture for its smoothed edge.
QIcon dot(const scene::float3& colour) {
    QPixmap picture(10, 10);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(colour.x, colour.y, colour.z, 1));
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    return QIcon(picture);
}

void copyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

// A menu item's text as written: a "&" in a member's name (or any text) would otherwise mark a shortcut letter
// and vanish.
QString literal(const std::string& text) { return QString::fromStdString(text).replace('&', QStringLiteral("&&")); }

// Takes the first three names at most and does not hint at the rest: visitors A, B, C and D give
// "A, B, C". An empty list gives an empty text.
std::string joinedNames(const std::vector<CircleActions::Visitor>& visitors) {
    std::string names;
    const std::string comma = L("、", ", ");
    for (std::size_t i = 0; i < visitors.size() && i < 3; ++i) {
        if (i > 0) names += comma;
        names += visitors[i].member.name;
    }
    return names;
}

} // namespace

CircleMenu::CircleMenu() : CircleMenu(CircleActions::shared()) {}

// ticket_ holds this menu's address and is destroyed with it. Callbacks keep only a weak pointer
// to it, so a successful lock() tells them that the address is still good. The address never
// changes, so the menu has to stay where it was made.
CircleMenu::CircleMenu(CircleActions& actions)
    : actions_(actions), ticket_(std::make_shared<CircleMenu*>(this)) {
    menu_ = std::make_unique<QMenu>(QString::fromStdString(L("共享牧场", "Shared Pasture")));
    menu_->setObjectName("sharedPasture");
    menu_->setToolTipsVisible(true);
    std::weak_ptr<CircleMenu*> weak = ticket_;
    // The items are made anew at each opening, so a change while the menu is closed needs no work.
    // With menu_ as the context object the connection ends when the QMenu does.
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [weak] {
        if (auto self = weak.lock()) (*self)->rebuild();
    });
    // Filled once now, so that the menu has its items before it is first opened.
    rebuild();
}

// The filter is taken off first, so that closing or deleting the window during destruction does
// not call back into this menu.
CircleMenu::~CircleMenu() {
    if (invitationWindow_ && invitationWatch_) invitationWindow_->removeEventFilter(invitationWatch_.get());
    menu_->clear();
}

// A closed menu is left alone, since opening it rebuilds it. An open submenu also stops the
// refresh, because rebuild() deletes the submenus and would take it away while it is in use; the
// change then shows at the next opening or the next call.
void CircleMenu::hubChanged() {
    if (!menu_->isVisible()) return;
    for (const auto& open : submenus_) {
        if (open && open->isVisible()) return;
    }
    // As if it opened again: its own rebuild runs, and so does whatever else readies it for opening (the tray's
    // keyboard marks).
    emit menu_->aboutToShow();
}

// The menu's own two flags are needed beside the hub's and the account's because they stay set
// while a result alert is still open, when the operation behind it has already ended.
bool CircleMenu::busy() const {
    return relayBusy_ || pairingBusy_ || actions_.working() || actions_.accountBusy();
}

bool CircleMenu::invitationVisible() const { return invitationWindow_ && invitationWindow_->isVisible(); }

double CircleMenu::now() const {
    // The menu is made before the program's loop may be installed.
    return platform::RunLoop::hasMain() ? platform::RunLoop::main().clock().now() : platform::systemClock().now();
}

// None when no anchor function is set or when it has no point to give. invite() takes that as no
// place to open a sharing panel.
std::optional<QPoint> CircleMenu::anchorPoint() const { return anchor ? anchor() : std::nullopt; }

// Follows the two ways of joinPlay(): signed in, the item opens the invitation window, and signed
// out it leads to entering six digits.
std::string CircleMenu::joinTitle(const CircleActions& actions) {
    if (actions.signedIn()) return L("邀请链接", "Invitation link") + " / " + L("配对码", "Pairing code") + "…";
    return L("输入六位码加入…", "Enter a Six-Digit Code…");
}

std::string CircleMenu::brindoTitle(const CircleActions& actions) {
    return "Brindo · " + (actions.account() ? L("邀请朋友", "Invite a friend") : L("登录后邀请朋友", "Sign in to invite")) +
           "…";
}

std::string CircleMenu::unavailable() {
    return L("共享牧场暂时不可用。", "The shared pasture is not available right now.");
}

// Both times are in seconds. A difference of 59.9 is cut to 59 and reads "just now", 60 gives "1
// min ago", 3599 gives "59 min ago" and 3600 gives "1 h ago". Hours are not turned into days, so
// 90000 gives "25 h ago".
std::string CircleMenu::ago(double date, double now) {
    const double difference = std::trunc(now - date);
    // Written as a negation so that a date in the future, or a difference that is not a number,
    // also lands here and never reaches the conversion to an integer.
    if (!(difference >= 60)) return L("刚刚", "just now");
    const auto seconds = static_cast<long long>(difference);
    if (seconds <= 3599) return L("{0} 分钟前", "{0} min ago", std::to_string(seconds / 60));
    return L("{0} 小时前", "{0} h ago", std::to_string(seconds / 3600));
}

// Adds an item that starts a flow, given as a member function without arguments.
void CircleMenu::add(const std::string& title, void (CircleMenu::*action)()) {
    QAction* item = menu_->addAction(literal(title));
    // Settled when the item is made and not updated after that, so flows that must not overlap ask
    // busy() again when they run.
    item->setEnabled(!busy());
    std::weak_ptr<CircleMenu*> weak = ticket_;
    // The flow starts once the menu has closed: its alerts are modal, and it may rebuild this very menu.
    QObject::connect(item, &QAction::triggered, menu_.get(), [weak, action] {
        // The ticket is locked inside the posted task, not at the click, because the menu can be
        // destroyed in between.
        platform::RunLoop::main().post([weak, action] {
            if (auto self = weak.lock()) ((**self).*action)();
        });
    });
}

// A line of information, made as a disabled item so that it cannot be chosen.
void CircleMenu::status(const std::string& title) {
    QAction* item = menu_->addAction(literal(title));
    item->setEnabled(false);
}

// QMenu::addMenu() does not take ownership, so submenus_ keeps the submenu alive. The returned
// pointer is good until the next rebuild().
QMenu* CircleMenu::submenu(const std::string& title) {
    submenus_.push_back(std::make_unique<QMenu>(literal(title)));
    QMenu* made = submenus_.back().get();
    menu_->addMenu(made);
    return made;
}

// Lays the menu out from top to bottom in one pass. With no pasture it ends after the ways to
// start or join one; a pair ends after its code and the unpair item; what follows is for the other
// modes alone. Each early return therefore decides which items a mode has.
void CircleMenu::rebuild() {
    // One reading of the clock serves the whole pass, so presence, ages and the code's expiry are
    // judged at the same moment.
    const double at = now();
    // The entries go before the submenus they stand for are deleted. Pointers to earlier items or
    // submenus are no good after these two lines.
    menu_->clear();
    submenus_.clear();
    std::weak_ptr<CircleMenu*> weak = ticket_;

    const std::optional<circle::Pairing> pairing = actions_.pairing();
    // The invitation item is left out only for someone who is signed in and already has a joined
    // pair; either condition alone keeps it.
    if (!(pairing && pairing->joined() && actions_.signedIn())) {
        add(brindoTitle(actions_), &CircleMenu::openBrindo);
        menu_->addSeparator();
    }
    const bool working = actions_.working();
    if (working) {
        // relayBusy_ counts as well as the mode, because while a first relay pasture is being made
        // or joined the mode may still be off, and the iCloud wording would be wrong.
        status(relayBusy_ || actions_.usingRelay() ? L("请稍候…", "One moment…")
                                                    : L("正在和 iCloud 打交道…", "Talking to iCloud…"));
    }
    const std::optional<std::string> problem = actions_.problem();
    if (problem) status("⚠︎ " + *problem);

    const Mode mode = actions_.mode();
    if (mode == Mode::off) {
        // The introduction appears only when neither a progress line nor a problem has been shown
        // above it.
        if (!working && !problem)
            status(L("和情侣、好朋友、家人共用一片草地", "One meadow for you and the people closest to you"));
        add(L("创建双人牧场…", "Start a Pair…"), &CircleMenu::startPlay);
        add(joinTitle(actions_), &CircleMenu::joinPlay);
        add(L("新建多人牧场（任何电脑都能加入）…", "Start a Shared Pasture for Any Computer…"),
            &CircleMenu::startRelay);
        if (actions_.canUseICloud()) {
            menu_->addSeparator();
            add(L("新建共享牧场，邀请家人或朋友…", "Start a Shared Pasture and Invite Someone…"), &CircleMenu::start);
            add(L("用剪贴板里的邀请链接加入", "Join with the Invitation on the Clipboard"),
                &CircleMenu::joinFromClipboard);
        }
        // From here on there is a pair or a pasture, so a snapshot is worth reading.
        return;
    }

    const bool play = mode == Mode::play;
    const circle::CircleSnapshot snapshot = actions_.snapshot();
    // Worked out once from the whole snapshot, so a member has the same dot in the member list,
    // the visitor line and the nuzzle menu. An id without a colour gets no icon.
    const auto colours = circle::MemberPath::flowerColors(snapshot);
    auto colourOf = [&](const std::string& id) -> std::optional<scene::float3> {
        auto found = colours.find(id);
        if (found == colours.end()) return std::nullopt;
        return found->second;
    };

    if (play) status(actions_.playStatus());
    if (actions_.usingRelay()) {
        std::string line;
        if (auto title = actions_.relayTitle()) line = *title + separator;
        status(line + actions_.relayStatus());
    }
    for (const circle::CircleMember& member : snapshot.members) {
        // Without snapshot.me nobody is marked as oneself, and the list of others further down
        // then holds every member.
        const bool mine = snapshot.me && member.id == *snapshot.me;
        std::string line = member.name;
        if (mine) line += L("（我）", " (me)");
        line += separator + circle::title(member.mood);
        // Being offline is tested first and replaces the presence, so the last known presence of
        // an absent member is not shown as current.
        line += separator + (member.isOffline(at) ? L("离线", "Offline") : circle::title(member.presenceAt(at)));
        // The local time is added only for other people, and not in a pair.
        if (!mine && !play) line += separator + L("当地 ", "their time ") + member.localTime(at);
        QAction* item = menu_->addAction(literal(line));
        item->setEnabled(false);
        if (auto colour = colourOf(member.id)) item->setIcon(dot(*colour));
    }
    if (actions_.reconnecting()) status(L("正在重连…", "Reconnecting…"));
    const std::vector<CircleActions::Visitor> visitors = actions_.visitors();
    if (!visitors.empty()) {
        // Up to three names are shown, but the age and the dot belong to the first visitor alone.
        QAction* item = menu_->addAction(literal(
            L("{0} 来过 · ", "{0} came by · ", joinedNames(visitors)) + ago(visitors.front().at, at) +
            L(" · 在草地上", " · on the meadow")));
        item->setEnabled(false);
        if (auto colour = colourOf(visitors.front().member.id)) item->setIcon(dot(*colour));
    } else if (!actions_.hasLedger()) {
        // A nudge is shown only when there are no visitors and no ledger, and for less than a day:
        // at 86399 seconds it reads "23 h ago", and at 86400 the line is gone.
        if (auto nudge = actions_.lastNudgeToMe(); nudge && at - nudge->at < 86400)
            status(L("{0} 戳了你一下 · ", "{0} nudged you · ", nudge->from.name) + ago(nudge->at, at));
    }
    menu_->addSeparator();

    QMenu* moods = submenu(L("我的心情", "My Mood"));
    const circle::CircleMember::Mood current = actions_.mood();
    for (circle::CircleMember::Mood mood : circle::CircleMember::allMoods) {
        QAction* item = moods->addAction(QString::fromStdString(circle::title(mood)));
        item->setCheckable(true);
        item->setChecked(mood == current);
        item->setData(QString::fromStdString(std::string(circle::rawValue(mood))));
        // The mood travels as its raw word, which pickMood() turns back into a mood. The handler
        // runs straight from the signal, unlike those of add(), because it opens no alert and does
        // not rebuild the menu.
        QObject::connect(item, &QAction::triggered, menu_.get(), [weak, word = std::string(circle::rawValue(mood))] {
            if (auto self = weak.lock()) (*self)->pickMood(word);
        });
    }
    QAction* receipts = menu_->addAction(QString::fromStdString(L("让对方知道我看过了", "Let Them Know I've Seen It")));
    receipts->setCheckable(true);
    receipts->setChecked(actions_.readReceipts());
    QObject::connect(receipts, &QAction::triggered, menu_.get(), [weak] {
        if (auto self = weak.lock()) (*self)->toggleReceipts();
    });

    if (play) {
        status(L("点伙伴的羊戳戳，左右揉，按住下压", "Tap, stroke sideways or press down on their sheep"));
        status(L("互相按住顶羊，按自己的羊解救它", "Hold each other to butt heads. Tap yours to rescue it."));
        if (pairing && pairing->invite) {
            // A code without an expiry time counts as expired, since minus infinity is never later
            // than now. A live code can be copied, and an expired one offers the way to a new one.
            if (pairing->expires.value_or(-HUGE_VAL) > at) {
                status(L("配对码 ", "Code ") + *pairing->invite);
                add(L("复制配对码", "Copy Code"), &CircleMenu::copyPlay);
            } else {
                add(L("配对码已过期，重新生成…", "Expired · Get a New Code…"), &CircleMenu::startPlay);
            }
        }
        add(L("解除双人配对…", "Unpair Both People…"), &CircleMenu::stopPlay);
        // A pair has no nuzzle menu, no renaming and no leave item; unpairing takes the place of
        // leaving.
        return;
    }

    // The pointers lead into the local snapshot and end with this function, which is why the
    // handlers below capture the member's id by value.
    std::vector<const circle::CircleMember*> others;
    for (const circle::CircleMember& member : snapshot.members)
        if (!snapshot.me || member.id != *snapshot.me) others.push_back(&member);
    if (!others.empty()) {
        QMenu* nuzzle = submenu(L("蹭一蹭（也可以直接点 Ta 的羊）", "Nuzzle (or click their sheep)"));
        for (const circle::CircleMember* member : others) {
            QAction* item = nuzzle->addAction(literal(member->name));
            item->setData(QString::fromStdString(member->id));
            if (auto colour = colourOf(member->id)) item->setIcon(dot(*colour));
            QObject::connect(item, &QAction::triggered, menu_.get(), [weak, id = member->id] {
                if (auto self = weak.lock()) (*self)->poke(id);
            });
        }
    } else if (actions_.usingRelay()) {
        status(L("还没有别人加入：邀请对方输入六位码", "Nobody else yet: invite someone with a six-digit code"));
    } else {
        status(L("还没有别人加入：把邀请链接发给对方", "Nobody else yet: send someone the invitation"));
    }
    status(L("双人配对期间暂停共享牧场，解除配对后恢复", "Pairing pauses your shared pasture until you unpair"));
    add(L("创建双人牧场…", "Start a Pair…"), &CircleMenu::startPlay);
    add(joinTitle(actions_), &CircleMenu::joinPlay);
    menu_->addSeparator();
    add(L("改我的名字…", "Change My Name…"), &CircleMenu::rename);
    const bool owner = actions_.isOwner();
    if (owner) {
        // The same two flows that start a pasture also invite to the existing one: through a new
        // six-digit code for a relay, through the iCloud share otherwise.
        add(L("邀请家人或朋友…", "Invite Someone…"), actions_.usingRelay() ? &CircleMenu::startRelay : &CircleMenu::start);
    }
    // Both titles lead to leave(), which asks isOwner() again and words its question to match.
    add(owner ? L("解散共享牧场…", "End the Shared Pasture…") : L("离开共享牧场…", "Leave the Shared Pasture…"),
        &CircleMenu::leave);
}

// A word that names no mood is ignored.
void CircleMenu::pickMood(const std::string& word) {
    if (auto mood = circle::moodFromRawValue(word)) actions_.setMood(*mood);
}

// Inverts the setting as it is at the click, not the tick of the item, which Qt has already
// flipped by then.
void CircleMenu::toggleReceipts() { actions_.setReadReceipts(!actions_.readReceipts()); }

void CircleMenu::poke(const std::string& member) {
    if (!member.empty()) actions_.poke(member);
}

// The flag is set before the listener is told, so a listener that asks busy() sees the new state.
void CircleMenu::setRelayBusy(bool on) {
    relayBusy_ = on;
    if (onBusyChange) onBusyChange();
}

void CircleMenu::setPairingBusy(bool on) {
    pairingBusy_ = on;
    if (onBusyChange) onBusyChange();
}

// Without a presenter the answer is the default one, button -1 with an empty text, which the flows
// treat as cancelled.
CircleAlert::Answer CircleMenu::alert(const std::string& message, const std::string& informative,
                                      std::vector<std::string> buttons) {
    CircleAlert made;
    made.message = message;
    made.informative = informative;
    made.buttons = std::move(buttons);
    return present ? present(made) : CircleAlert::Answer{};
}

// Shared because the step callback and the completion of an operation both hold the panel; it
// lives until the last of them is dropped.
std::shared_ptr<CircleProgress> CircleMenu::progress(const std::string& title, std::vector<std::string> steps,
                                                     const std::optional<std::string>& note) {
    return std::make_shared<CircleProgress>(title, std::move(steps), note, anchorPoint());
}

// Pairs and codes.

void CircleMenu::openBrindo() { showInvitation(false); }

// A window that is already showing is only brought to the front, and joining has no effect on it.
// A hidden one is thrown away and made again, so that it opens for the requested purpose.
void CircleMenu::showInvitation(bool joining) {
    if (busy()) return;
    if (!invitationVisible()) {
        // Done before the old window is deleted, so that its end is not reported as a close by the
        // user.
        if (invitationWindow_ && invitationWatch_) invitationWindow_->removeEventFilter(invitationWatch_.get());
        invitationWindow_.reset();
        QWidget* made = actions_.makeInvitationWindow ? actions_.makeInvitationWindow(*this, joining) : nullptr;
        if (!made) {
            platform::logInfo("circle", "No partner-invitation window could be made");
            return;
        }
        // The menu owns the window from here on.
        invitationWindow_.reset(made);
        std::weak_ptr<CircleMenu*> weak = ticket_;
        // The watch remembers which window it was made for, so that invitationClosed() can tell a
        // report about an earlier window from one about the current window.
        invitationWatch_ = std::make_unique<CloseWatch>([weak, made] {
            if (auto self = weak.lock()) (*self)->invitationClosed(made);
        });
        made->installEventFilter(invitationWatch_.get());
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = made->frameGeometry();
            // Centres the window in the part of the primary screen that panels and docks leave
            // free.
            frame.moveCenter(screen->availableGeometry().center());
            made->move(frame.topLeft());
        }
    }
    invitationWindow_->show();
    invitationWindow_->raise();
    invitationWindow_->activateWindow();
}

void CircleMenu::invitationClosed(QWidget* window) {
    // Ignores a report about a window that has been replaced in the meantime.
    if (window != invitationWindow_.get()) return;
    // The window is inside its own close event: it is released on a later turn of the loop.
    if (QWidget* closing = invitationWindow_.release()) {
        // The window lives on until the loop deletes it, and without its filter it cannot report a
        // second close in that time.
        closing->removeEventFilter(invitationWatch_.get());
        closing->deleteLater();
    }
    // The watch is the one telling us, inside its own event filter.
    if (QObject* watch = invitationWatch_.release()) watch->deleteLater();
    // Taken out and cleared before it runs, so it runs once and may itself set a new callback for
    // the next window. A moved-from std::function has no defined content, hence the explicit null.
    std::function<void()> after = std::move(afterInvitationClosed);
    afterInvitationClosed = nullptr;
    if (after) platform::RunLoop::main().post(std::move(after));
}

void CircleMenu::startPlay() {
    if (actions_.signedIn()) showInvitation(false);
    else generatePairingCode();
}

void CircleMenu::generatePairingCode() {
    // A card that opens takes over the whole flow; without one, or when it returns false, the code
    // appears in an alert.
    if (openPairingCard && openPairingCard(FriendList::Invitation::Entry::invite)) return;
    showPairingCode();
}

// Makes a pair and shows its code. The menu counts as busy from before the request until the alert
// with the code or the error has been closed, so no second code is made while the first is on
// show.
void CircleMenu::showPairingCode() {
    if (busy()) return;
    setPairingBusy(true);
    std::weak_ptr<CircleMenu*> weak = ticket_;
    createPair([weak](platform::Result<void> made) {
        auto self = weak.lock();
        if (!self) return;
        CircleMenu& menu = **self;
        if (made) {
            // createPair() reports only success or failure, so the code is read from the pairing
            // that is now in force.
            auto pairing = menu.actions_.pairing();
            if (pairing && pairing->invite) {
                CircleAlert::Answer answer =
                    menu.alert(*pairing->invite,
                               L("让伙伴在共享牧场输入这六位数字。五分钟内有效，仅可使用一次。",
                                 "Enter these digits on the other computer within five minutes. Single use."),
                               {L("复制配对码", "Copy Code"), L("完成", "Done")});
                // copyPlay() reads the pairing again and so copies the code that is in force when
                // the button is pressed.
                if (answer.button == 0) menu.copyPlay();
            }
        } else {
            menu.alert(circle::CircleHub::describe(made.error()));
        }
        menu.setPairingBusy(false);
    });
}

// Makes a new pair in one of two ways. Signed in, the account requests the room with a code drawn
// here; signed out, the pairing service hands out a complete pairing, which still has to be
// activated.
void CircleMenu::createPair(std::function<void(platform::Result<void>)> done) {
    if (actions_.signedIn()) {
        requestRoom(0, std::move(done));
        return;
    }
    std::weak_ptr<CircleMenu*> weak = ticket_;
    actions_.exchange([weak, done = std::move(done)](platform::Result<circle::Pairing> pairing) {
        auto self = weak.lock();
        if (!self) return;
        if (!pairing) {
            done(pairing.error());
            return;
        }
        (*self)->actions_.activatePair(pairing.value());
        // Reported only after activatePair(), because showPairingCode() looks up the new code as
        // soon as it is told.
        done({});
    });
}

// Each attempt draws its own code and secret. retries is 0 for the first request and 3 for the
// last, so at most four are sent before the refusal is passed on to done.
void CircleMenu::requestRoom(int retries, std::function<void(platform::Result<void>)> done) {
    const std::string code = circle::PairingService::drawCode();
    const std::string secret = circle::Uuid::random().text();
    std::weak_ptr<CircleMenu*> weak = ticket_;
    actions_.accountRequest("create", code, secret, [weak, retries, done = std::move(done)](platform::Result<void> sent) {
        auto self = weak.lock();
        if (!self) return;
        if (!sent) {
            // Empty when the error is not a pairing failure; such an error is not tried again and
            // goes to done below.
            auto failure = circle::Pairing::Failure::from(sent.error());
            // A taken code is drawn again, with a new secret, at most three times.
            if (failure && failure->status == 409 && retries < 3) {
                (*self)->requestRoom(retries + 1, done);
                return;
            }
        }
        done(std::move(sent));
    });
}

void CircleMenu::copyPlay() {
    if (auto pairing = actions_.pairing(); pairing && pairing->invite) copyText(*pairing->invite);
}

// Takes the first way that applies: the invitation window when signed in, then the pairing card,
// then an alert with a digit field. Only the alert continues in this function.
void CircleMenu::joinPlay() {
    if (actions_.signedIn()) {
        showInvitation(true);
        return;
    }
    if (openPairingCard && openPairingCard(FriendList::Invitation::Entry::join)) return;
    CircleAlert ask;
    ask.message = L("输入对方给你的六位码", "Enter the six-digit code you were given");
    ask.informative = L("双人牧场的配对码和多人牧场的邀请码都可以。", "A pair's code or a shared pasture's code.");
    ask.buttons = {L("加入", "Join"), L("取消", "Cancel")};
    ask.field = CircleAlert::Field{"", 220, 32, true};
    CircleAlert::Answer answer = present ? present(ask) : CircleAlert::Answer{};
    if (answer.button != 0) return;
    // trimmed() returns a view into answer.field, so the code is copied into a string of its own
    // for the callbacks.
    const std::string code(trimmed(answer.field));
    if (!isSixDigits(code)) {
        alert(L("请输入六位数字", "Enter six digits"));
        return;
    }
    // Asked after the alert and not before it, because the program goes on running while the alert
    // is open and another operation may have begun.
    if (busy()) return;
    setRelayBusy(true);
    std::weak_ptr<CircleMenu*> weak = ticket_;
    actions_.join(code, [weak](std::optional<CircleActions::Joined> joined) {
        auto self = weak.lock();
        if (!self) return;
        CircleMenu& menu = **self;
        // Joining a pasture is confirmed with an alert, and a failure is explained with the hub's
        // problem or a general text. Joining a pair shows nothing more here.
        if (joined == CircleActions::Joined::pasture) {
            menu.alert(L("已加入共享牧场", "Joined"),
                       L("大家的羊会陆续出现在草地上，头上别着各自颜色的小花。",
                         "Everyone's sheep will turn up in the meadow, each with a flower of its own colour."));
        } else if (!joined) {
            menu.alert(L("没能加入", "Couldn't join"),
                       menu.actions_.problem().value_or(L("暂时无法加入，请稍后再试。", "Couldn't join for now; try again later.")));
        }
        menu.setRelayBusy(false);
    });
}

// Serves the popover's one field: an empty text asks for a code of one's own, and anything else is
// an attempt to join. The answer is an error message, or none when there is no error to show,
// which includes calls ignored because of the state the menu is in.
void CircleMenu::pairInPopover(const std::string& text, std::function<void(std::optional<std::string>)> answer) {
    // Holds answer by reference and so serves only the immediate returns; finish below holds a
    // copy, because it is kept until an operation ends.
    auto reply = [&answer](std::optional<std::string> message) {
        if (answer) answer(std::move(message));
    };
    if (busy()) return reply(std::nullopt);
    const std::optional<circle::Pairing> pending = actions_.pendingInvitation();
    // Being in a pasture rules out pairing, except while an own invitation is pending: someone
    // waiting with a code may still enter a friend's.
    if (actions_.isInPasture() && !pending) return reply(std::nullopt);

    // Every way out from here on has to go through finish, or the menu would stay busy.
    setPairingBusy(true);
    std::weak_ptr<CircleMenu*> weak = ticket_;
    // The flag is cleared before the answer is given, so the receiver may start another request at
    // once. The answer is given even if the menu no longer exists.
    auto finish = [weak, answer](std::optional<std::string> message) {
        if (auto self = weak.lock()) (*self)->setPairingBusy(false);
        if (answer) answer(std::move(message));
    };
    auto failureText = [](const platform::Result<void>& result) -> std::optional<std::string> {
        if (result) return std::nullopt;
        // Network failures read in the interface's language, not in the transport's words.
        return circle::CircleHub::describe(result.error());
    };

    if (text.empty()) {
        // A pending code that has not expired stays in use, so opening the popover again does not
        // replace it. One without an expiry time is not kept.
        if (pending && pending->expires && *pending->expires > now()) return finish(std::nullopt);
        createPair([finish, failureText](platform::Result<void> made) { finish(failureText(made)); });
        return;
    }
    if (actions_.signedIn()) {
        if (auto input = BrindoInput::parse(text); input && input->kind == BrindoInput::Kind::link) {
            actions_.invitation("accept", input->value,
                                [finish, failureText](platform::Result<void> accepted) { finish(failureText(accepted)); });
            return;
        }
    }
    // The text has to be bare digits by now, since nothing is trimmed here: "123 456" is refused.
    if (!isSixDigits(text)) return finish(L("请输入六位数字", "Enter six digits"));
    // Caught before any request is sent, so one's own code is not spent on oneself.
    if (pending && pending->invite == text) return finish(L("这是你的邀请码，请输入朋友的码", "That’s your code. Enter your friend’s."));
    actions_.join(text, [weak, finish](std::optional<CircleActions::Joined> joined) {
        if (joined) return finish(std::nullopt);
        std::optional<std::string> problem;
        // The hub's problem can be read only while the menu exists; otherwise the general text is
        // used.
        if (auto self = weak.lock()) problem = (*self)->actions_.problem();
        finish(problem.value_or(L("暂时无法加入，请稍后再试。", "Couldn't join for now; try again later.")));
    });
}

void CircleMenu::stopPlay() {
    CircleAlert ask;
    ask.message = L("解除双人配对？", "Unpair both people?");
    ask.informative = L("解除后，两个人要用新的配对码才能重新连上。",
                        "You will need a new code to connect with each other again.");
    ask.buttons = {L("解除配对", "Unpair"), L("取消", "Cancel")};
    // Makes Return press Cancel, so the pair is not dissolved by a stray key.
    ask.destructive = true;
    CircleAlert::Answer answer = present ? present(ask) : CircleAlert::Answer{};
    if (answer.button != 0) return;
    // No completion is given, so nothing is reported afterwards; the menu shows the new state when
    // it is next rebuilt.
    actions_.leave(nullptr);
}

// Pastures.

void CircleMenu::startRelay() {
    if (busy()) return;
    // Stays set until the alert with the code has been closed. It also gives the menu its neutral
    // progress line in place of the one about iCloud.
    setRelayBusy(true);
    std::weak_ptr<CircleMenu*> weak = ticket_;
    actions_.inviteToRelay([weak](std::optional<std::string> code) {
        auto self = weak.lock();
        if (!self) return;
        CircleMenu& menu = **self;
        if (code) {
            CircleAlert::Answer answer = menu.alert(
                *code,
                L("让对方在 Fernlow 的「共享牧场」里选「输入六位码加入」，输入这六位数字。五分钟内有效，只能用一次。任何电脑"
                  "都能加入；每多一个人就再生成一个码。",
                  "On the other computer, choose “Enter a Six-Digit Code” under Fernlow's Shared Pasture and type "
                  "these digits within five minutes. Single use; any computer can join. Make a new code for each "
                  "person."),
                {L("复制邀请码", "Copy Code"), L("完成", "Done")});
            // Copies the code this call received, as a relay's invitation does not have to be in
            // the pairing that copyPlay() reads.
            if (answer.button == 0) copyText(*code);
        } else if (auto problem = menu.actions_.problem()) {
            menu.alert(L("没能生成邀请码", "Couldn't make a code"), *problem);
        }
        menu.setRelayBusy(false);
    });
}

void CircleMenu::start() {
    // Changes only the note on the progress panel; what happens afterwards is decided by the share
    // that comes back.
    const bool byName = actions_.expectsInviteOnly();
    auto panel = progress(
        L("共享牧场", "Shared Pasture"),
        {L("建草地", "Making the meadow"), L("生成邀请", "Making the invitation"), L("连上 iCloud", "Connecting to iCloud")},
        byName ? L("中国大陆的 iCloud 要点名邀请：等会儿弹出共享面板，选「信息」或「邮件」，填对方 Apple ID 的手机号或邮箱。",
                   "iCloud here needs people invited by name: in the sharing panel that follows, pick Messages or Mail "
                   "and enter the phone number or email of their Apple ID.")
               : L("建好后会接着弹出邀请。", "The invitation comes up as soon as it's ready."));
    std::weak_ptr<CircleMenu*> weak = ticket_;
    actions_.startPasture([panel](int step) { panel->step(step); },
                          [weak, panel](std::optional<CircleActions::Share> share) {
                              // Comes before the ticket is checked, so the panel goes away even
                              // when the menu no longer exists.
                              panel->finish();
                              auto self = weak.lock();
                              if (!self) return;
                              CircleMenu& menu = **self;
                              if (!share) return menu.failed(L("共享牧场没建成", "Couldn't start the shared pasture"));
                              // A link that admits anyone can simply be copied. A share that is
                              // not open, or has no link, goes to the sharing panel, where people
                              // are invited by name.
                              if (share->open && share->url) {
                                  copyText(*share->url);
                                  menu.alert(L("邀请链接已复制", "Invitation copied"),
                                             L("把它发给对方（信息、微信都行）。对方的 Mac 上装了 Fernlow，点开链接就能加入；也可以在 "
                                               "Fernlow 菜单里选「用剪贴板里的邀请链接加入」。",
                                               "Send it to them any way you like. With Fernlow on their Mac they can "
                                               "click it to join, or copy it and choose “Join with the Invitation on "
                                               "the Clipboard”."));
                              } else {
                                  menu.invite(*share);
                              }
                          });
}

void CircleMenu::invite(const CircleActions::Share& share) {
    // All three are needed: a place for the panel, a picker, and a picker that returns true. The
    // picker is not called when there is no anchor point.
    if (anchorPoint() && actions_.sharePicker && actions_.sharePicker(share)) return;
    alert(L("打不开共享面板", "Couldn't open the sharing panel"),
          L("系统托盘里看不到 Fernlow 的图标。把它显示出来以后再试一次。",
            "Fernlow's tray icon isn't showing. Show it and try again."));
}

void CircleMenu::failed(const std::string& title) {
    // Comes before the modal alert, so the menu already shows the state the failure left behind.
    rebuild();
    alert(title, actions_.problem().value_or(L("和 iCloud 打交道时出了问题，过一会儿再试。",
                                               "Something went wrong talking to iCloud. Try again in a while.")));
}

void CircleMenu::joinFromClipboard() {
    const std::string text(trimmed(QGuiApplication::clipboard()->text().toStdString()));
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // An ordinary word such as "hello" can pass as a relative address, so the scheme is checked as
    // well; it has none and gets the alert.
    if (text.empty() || !url.isValid() || !url.scheme().startsWith("http")) {
        alert(L("剪贴板里没有链接", "No link on the clipboard"),
              L("先复制对方发来的邀请链接，再选这一项。", "Copy the invitation you were sent first."));
        return;
    }
    auto panel = progress(
        L("共享牧场", "Shared Pasture"),
        {L("读取邀请", "Reading the invitation"), L("加入草地", "Joining the meadow"), L("连上 iCloud", "Connecting to iCloud")},
        std::nullopt);
    std::weak_ptr<CircleMenu*> weak = ticket_;
    // The fully encoded form passes the link on in ASCII, with other characters percent-encoded.
    actions_.joinLink(url.toString(QUrl::FullyEncoded).toStdString(), [panel](int step) { panel->step(step); },
                      [weak, panel](bool joined) {
                          panel->finish();
                          auto self = weak.lock();
                          if (!self) return;
                          if (!joined) return (*self)->failed(L("没能加入", "Couldn't join"));
                          (*self)->alert(L("已加入共享牧场", "Joined"),
                                         L("大家的羊会陆续出现在草地上，头上别着各自颜色的小花。",
                                           "Everyone's sheep will turn up in the meadow, each with a flower of its own "
                                           "colour."));
                      });
}

void CircleMenu::leave() {
    // Read once, so that the question, the panel and the failure text agree even if the state
    // changes while the alert is open.
    const bool owner = actions_.isOwner();
    CircleAlert ask;
    ask.message = owner ? L("解散这片共享牧场？", "End this shared pasture?") : L("离开这片共享牧场？", "Leave this shared pasture?");
    ask.informative = owner ? L("所有人的羊都会离开，大家需要重新邀请才能再见面。",
                                "Everyone's sheep will leave; you would need a new invitation to meet again.")
                            : L("你的羊会从大家的草地上离开。之后可以用邀请链接再回来。",
                                "Your sheep leaves everyone's meadow. The invitation brings you back later.");
    ask.buttons = {owner ? L("解散", "End It") : L("离开", "Leave"), L("取消", "Cancel")};
    CircleAlert::Answer answer = present ? present(ask) : CircleAlert::Answer{};
    if (answer.button != 0) return;
    auto panel = progress(L("共享牧场", "Shared Pasture"), {owner ? L("解散", "Ending it") : L("离开", "Leaving")},
                          std::nullopt);
    const std::string failure = owner ? L("没能解散", "Couldn't end it") : L("没能离开", "Couldn't leave");
    std::weak_ptr<CircleMenu*> weak = ticket_;
    actions_.leave([weak, panel, failure] {
        panel->finish();
        auto self = weak.lock();
        if (!self) return;
        // The completion carries no result, so success is judged by the state: still being in a
        // pasture means that leaving failed.
        if ((*self)->actions_.isInPasture()) (*self)->failed(failure);
    });
}

void CircleMenu::rename() {
    CircleAlert ask;
    ask.message = L("别人看到的你的名字", "Your name, as the others see it");
    ask.buttons = {L("好", "OK"), L("取消", "Cancel")};
    // The field starts with the present name, so a small correction does not mean typing it all
    // again.
    ask.field = CircleAlert::Field{actions_.name(), 240, 24, false};
    CircleAlert::Answer answer = present ? present(ask) : CircleAlert::Answer{};
    if (answer.button != 0) return;
    const std::string name(trimmed(answer.field));
    // A name of nothing but white space is empty once trimmed, and the old name is kept.
    if (name.empty()) return;
    // Cut to 24 graphemes, not bytes, so a Chinese character or a combined emoji counts as one and
    // is not split in the middle.
    actions_.setName(platform::Graphemes::prefix(name, 24));
}

} // namespace fernlow::app
