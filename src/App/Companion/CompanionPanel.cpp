/*
 * Turns a fresh read of the pasture and the panel model into a plain View value, and that value
 * into child widgets showing the user's sheep and their friends. Model changes, the timer, resizes
 * and the view-state setters lead to refresh(), which settles the view state, calls compute() and
 * goes on to build() only when the new View differs from the one on show. build() replaces the
 * whole body, so the stored widget pointers hold only until the next rebuild, except the account
 * link, which is kept. A value whose change alone should redraw the panel therefore has to be part
 * of View.
 */
#include "App/Companion/CompanionPanel.h"

#include "App/Account/AccountLink.h"
#include "App/Companion/ActivityCard.h"
#include "App/Companion/AloneCard.h"
#include "App/Companion/CompanionInvitationCard.h"
#include "App/Companion/CompanionLabel.h"
#include "App/Companion/CompanionSharingMenu.h"
#include "App/Companion/CompanionText.h"
#include "App/Companion/CompanionWeek.h"
#include "App/Companion/ExampleCompanions.h"
#include "App/PanelModel/PasturePanel.h"
#include "App/Widgets/FocusRing.h"
#include "SceneBase/Text.h"

#include <QActionGroup>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

using circle::CircleMember;
using scene::L;
using scene::SheepLook;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

void mute(QLabel* label) {
    QPalette muted = label->palette();
    QColor secondary = muted.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    muted.setColor(QPalette::WindowText, secondary);
    label->setPalette(muted);
}

QLabel* heading(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    QFont font = label->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // The height does not follow the font, so the title keeps its 29 pixels when buildTeam shrinks
    // its text.
    label->setFixedHeight(29);
    return label;
}

} // namespace

CompanionPanel::CompanionPanel(PasturePanel& panel, double width, QWidget* parent)
    : CompanionPanel(panel, width, CompanionServices::live(panel), parent) {}

// The services move into a shared object so that callbacks can hold weak references to it. The
// panel model is kept by reference and must outlive the panel's last refresh. The refresh at the
// end of the body builds the content before the widget is first shown.
CompanionPanel::CompanionPanel(PasturePanel& panel, double width, CompanionServices services, QWidget* parent)
    : QWidget(parent), panel_(panel), services_(std::make_shared<CompanionServices>(std::move(services))),
      width_(width), alive_(std::make_shared<bool>(true)) {
    setObjectName("companionPanel");
    // Maximum makes the size hint the upper limit for the height, so spare room in the window does
    // not stretch the panel downwards.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    FocusRing::install(*this);
    column_ = new QVBoxLayout(this);
    column_->setSpacing(12);
    // Without a clock the time stays 0, and without a source for the week there are seven default
    // days, so compute() can call both without testing them.
    if (!services_->now) services_->now = [] { return 0.0; };
    if (!services_->week) {
        services_->week = [](double) { return std::vector<Day>(7); };
    }
    std::weak_ptr<bool> alive = alive_;
    // The destructor leaves this entry in the model's list, so the callback has to find out for
    // itself whether the panel still exists, and does nothing once it is gone.
    panel_.observers.push_back([alive, self = QPointer<CompanionPanel>(this)] {
        if (!alive.expired() && self) self->refresh();
    });
    refresh();
}

CompanionPanel::~CompanionPanel() {
    // Dropped first, so that a callback arriving during the rest of the destruction already finds
    // the token expired. The timer is stopped here by hand because a hide event sent by the base
    // destructor no longer reaches this class's hideEvent.
    alive_.reset();
    stopRefreshing();
}

// A hidden panel (the window closed to the tray, another page in front) reads nothing on its own: each refresh
// scales portraits on pooled threads, which would wake a covered desktop's process for a panel nobody sees. Shown
// again, it reads at once, so what it shows is never older than one interval.
void CompanionPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A further show event while the timer runs needs no work. Without a main run loop no timer
    // starts, but the refresh below still brings the content up to date.
    if (refreshesOnItsOwn()) return;
    startRefreshing();
    refresh();
}

void CompanionPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopRefreshing();
}

void CompanionPanel::startRefreshing() {
    // A second timer would overwrite timer_, and the first could then no longer be cancelled.
    if (refreshesOnItsOwn() || !platform::RunLoop::hasMain()) return;
    std::weak_ptr<bool> alive = alive_;
    timer_ = platform::RunLoop::main().every(refreshInterval, [alive, self = QPointer<CompanionPanel>(this)] {
        if (!alive.expired() && self) self->refresh();
    });
}

void CompanionPanel::stopRefreshing() {
    if (timer_ != platform::RunLoop::noTimer && platform::RunLoop::hasMain()) platform::RunLoop::main().cancel(timer_);
    // The id is cleared even when the main loop is already gone, so refreshesOnItsOwn() turns
    // false and a later show can start a new timer.
    timer_ = platform::RunLoop::noTimer;
}

// The count includes the user, so 99 is for a user alone and 58 for the user with one friend. Four
// or more share the smallest size.
double CompanionPanel::portraitSize(std::size_t count) {
    switch (count) {
    case 1: return 99;
    case 2: return 58;
    case 3: return 49;
    default: return 41;
    }
}

std::optional<std::string> CompanionPanel::latestTouch(const CompanionPasture& pasture, std::string_view id,
                                                       double now) {
    if (!pasture.incoming) return std::nullopt;
    const circle::Touch* newest = nullptr;
    for (const circle::Touch& touch : *pasture.incoming) {
        if (touch.from != id) continue;
        // Strictly later, so of two touches with the same time the one earlier in the list is
        // kept.
        if (!newest || touch.last > newest->last) newest = &touch;
    }
    if (!newest || !std::isfinite(newest->last)) return std::nullopt;
    const double t = newest->last;
    // The age must lie from 0 up to, but not including, the lifetime. A touch dated after now, as
    // when the clocks of two machines differ, gives no line until now catches up.
    if (now < t || now - t >= circle::Touch::lifetime) return std::nullopt;
    return shortTime(t) + " " + (newest->reply ? L("回碰了你", "Tapped back") : L("碰了一下", "tapped"));
}

// Row 0 is the user even when the snapshot has no entry for them, which is why buildContent may
// call front() on the list. Friends follow in the order of the snapshot.
std::vector<Companion> CompanionPanel::companions(
    const CompanionPasture& pasture, bool example, const std::optional<SheepLook>& ownLook,
    const std::function<std::optional<double>(std::string_view)>& lastSeen, double now) {
    const circle::CircleSnapshot& snapshot = pasture.snapshot;
    const CircleMember* mine = snapshot.me ? snapshot.member(*snapshot.me) : nullptr;
    std::vector<Companion> rows;
    Companion me;
    me.id = snapshot.me.value_or("local");
    me.name = L("我", "Me");
    // The user's own setting wins over the outfit in the snapshot, and that wins over an ivory
    // sheep with the member's flower. With none of these the row keeps its default look.
    if (ownLook) {
        me.look = *ownLook;
    } else if (mine && mine->outfit) {
        me.look = *mine->outfit;
    } else if (mine) {
        me.look = SheepLook(SheepLook::Wool::ivory, snapshot.flower(mine->id), snapshot.flock == nullptr);
    }
    // The mood is shown only where there is company, real or example. Alone, the status line
    // invites the user to dress the sheep instead.
    me.status = pasture.isInPasture() || example ? circle::title(pasture.mood) : L("装扮小羊", "Dress my sheep");
    me.isMe = true;
    rows.push_back(std::move(me));
    if (example) {
        // The example returns before the snapshot's members are read, so real and example friends
        // are never mixed in one list.
        for (Companion& friendRow : CompanionExample::friends(now)) rows.push_back(std::move(friendRow));
        return rows;
    }
    for (const CircleMember& member : snapshot.members) {
        if (snapshot.me && member.id == *snapshot.me) continue;
        Companion row;
        row.id = member.id;
        row.name = member.name;
        const std::optional<std::string> hubKey = pasture.companionKey(member.id);
        // The key is what selection_ is compared with, while id serves to look up peers and
        // touches and to nudge. The two differ when the pasture has a companion key for the
        // member.
        row.key = hubKey.value_or(member.id);
        row.recent = latestTouch(pasture, member.id, now);
        row.look = member.outfit ? *member.outfit : SheepLook(SheepLook::Wool::ivory, snapshot.flower(member.id), false);
        const bool online = pasture.companionIsOnline(member.id);
        const bool away = member.presence == CircleMember::Presence::away;
        // The first case that fits wins, so the order counts. A broken link comes before the
        // online test: in a pair or over the relay, a friend still counted as online would
        // otherwise read "Online" while nothing is connected.
        if (pasture.reconnecting ||
            ((pasture.isPair() || pasture.usingRelay()) && !pasture.connected)) {
            row.status = pasture.playStatus();
            row.dim = true;
        } else if (online && (!away || pasture.isPair())) {
            // A recent touch takes the place of the mood, as in "Online · 14:05 tapped". In a pair
            // this line is used even for a friend marked away; in a group that friend falls to the
            // next case and shows the presence alone.
            row.status = L("在线", "Online") + " · " + (row.recent ? *row.recent : circle::title(member.mood));
        } else if (online) {
            row.status = circle::title(member.presence);
        } else if (pasture.peers.contains(member.id)) {
            // The friend is among the peers but not online yet. Of the connection states only sync
            // is named as such; the others read as connecting.
            row.status = circle::title(pasture.connectionState == circle::ConnectionState::sync
                                           ? circle::ConnectionState::sync
                                           : circle::ConnectionState::connecting);
            row.dim = true;
        } else if (pasture.usingCloud() && !member.isOffline(now)) {
            row.status = circle::title(member.presence);
            row.dim = member.presence != CircleMember::Presence::active;
        } else {
            std::optional<double> seen;
            // The lookup by hub key is tried first and needs both the key and the callback. The
            // pasture's last report is asked only when that gives nothing.
            if (hubKey && lastSeen) seen = lastSeen(*hubKey);
            if (!seen) seen = pasture.lastReport(member.id);
            // A time later than now counts as unknown: with now at 1000, a friend seen at 940 gets
            // a "Last seen" line, while 1200 falls through to the away title or "Offline".
            if (seen && *seen <= now) {
                row.status = L("{0}在线", "Last seen {0}", relativeDate(*seen, now));
            } else {
                row.status = away ? circle::title(member.presence) : L("离线", "Offline");
            }
            row.dim = true;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Applies the same rule as compute(), but to the pasture of the last refresh and the model's
// current flag.
bool CompanionPanel::exampleShown() const { return panel_.showingExample() && !pasture_.isInPasture(); }

CompanionPanel::View CompanionPanel::compute(const CompanionPasture& pasture, double now) const {
    View v;
    v.width = width_;
    v.busy = pasture.busy;
    v.signedIn = pasture.signedIn;
    v.problem = pasture.problem;
    v.inPasture = pasture.isInPasture();
    v.example = panel_.showingExample() && !v.inPasture;
    v.pair = pasture.isPair();
    // The card needs both the code and its expiry, so a pairing that lacks either one shows no
    // card.
    if (v.inPasture && pasture.pairing && pasture.pairing->invite && pasture.pairing->expires) {
        v.code = std::make_pair(*pasture.pairing->invite, *pasture.pairing->expires);
    }
    v.companions = companions(pasture, v.example, panel_.settings().sheepLook(), services_->lastSeen, now);
    for (const Companion& person : v.companions) {
        // The user's own row can never be the selected one, so the week always belongs to a
        // friend.
        if (!person.isMe && person.key == selection_) {
            v.selected = person;
            break;
        }
    }
    if (!v.selected) {
        // With nothing selected, or a selection that is no longer in the list, the first friend is
        // shown. selection_ itself is left alone, so a friend who comes back is selected again.
        for (const Companion& person : v.companions) {
            if (!person.isMe) {
                v.selected = person;
                break;
            }
        }
    }
    v.week = services_->week(now);
    // At least one day must exist, because back() is called on this list here and again in
    // buildContent, and on an empty vector that is undefined.
    if (v.week.empty()) v.week.resize(1);
    if (v.example) v.week = CompanionExample::week(v.week);
    v.day = v.week.back();
    for (const Day& day : v.week) {
        // The match is exact, so a chosen date must be the id of a day. When the week has moved on
        // and the date is no longer in it, the last day set above stays.
        if (selectedDate_ && day.id == *selectedDate_) v.day = day;
    }
    v.showDetails = showingDetails_;
    v.peers = pasture.peers;
    // In a pair the nudge needs the friend among the peers. In a group it stays open, whoever is
    // connected.
    v.canNudge = !v.pair || (v.selected && pasture.peers.contains(v.selected->id));
    const bool codeWaiting = pasture.pairing && pasture.pairing->invite;
    // The update and sync states count as down even while connected is true.
    const bool linkDown = !pasture.connected || pasture.connectionState == circle::ConnectionState::update ||
                          pasture.connectionState == circle::ConnectionState::sync;
    // The line is held back while an invitation code waits, since no partner is expected on the
    // link yet.
    if (!v.example && v.selected && (v.pair || pasture.usingRelay()) && !codeWaiting && linkDown) {
        v.connectionLine = pasture.playStatus();
    }
    v.waitingStatus = v.pair ? pasture.playStatus() : L("邀请朋友，一起在桌面上放羊。", "Share your meadow.");
    v.title = v.example ? L("多人示例", "Group preview") : v.inPasture ? L("牧场伙伴", "Companions") : L("我的牧场", "My meadow");
    const std::size_t n = v.companions.size();
    v.horizontal = width_ < 600 && n > 1;
    // At a width of 400, five companions make 4 columns, with the fifth at the start of a second
    // row. From 600 on there is one column, whatever the number.
    v.columns = v.horizontal ? static_cast<int>(std::min<std::size_t>(n, 4)) : 1;
    v.rowSpacing = n < 4 ? 10 : 6;
    // Theme and mood are carried in View because the alone card and the mood menu are built from
    // them; a change of either then leads to a rebuild.
    v.theme = panel_.selection();
    v.mood = pasture.mood;
    v.alonePage = alonePage_;
    return v;
}

void CompanionPanel::refresh() {
    CompanionPasture pasture = services_->pasture();
    const bool inPasture = pasture.isInPasture();
    // lastInPasture_ is empty on the first read, so opening the panel inside a pasture does not
    // count as entering one.
    if (lastInPasture_ && *lastInPasture_ != inPasture) {
        selection_.reset();
        selectedDate_.reset();
        showingDetails_ = false;
        lastInPasture_ = inPasture;
        pasture_ = std::move(pasture);
        // Entering or leaving a pasture ends the example; the model's change comes back here.
        if (panel_.showingExample()) {
            // lastExample_ and the members above are set before the model is told, because its
            // observers call refresh() again. That inner call then sees no further change of
            // pasture or example and does the drawing, which is why this one returns without
            // building.
            lastExample_ = false;
            panel_.setShowingExample(false);
            return;
        }
    } else {
        lastInPasture_ = inPasture;
        pasture_ = std::move(pasture);
    }
    // The example's friends and days are not the real ones, so a selection made on one side means
    // nothing on the other.
    if (panel_.showingExample() != lastExample_) {
        lastExample_ = panel_.showingExample();
        selection_.reset();
        selectedDate_.reset();
        showingDetails_ = false;
    }
    // The tips belong to a scene, so a new theme starts again at the first page.
    if (aloneTheme_ != panel_.selection().id) {
        aloneTheme_ = panel_.selection().id;
        alonePage_ = 0;
    }
    View next = compute(pasture_, services_->now());
    // built_ forces the first build, when view_ is still a default value and not something on the
    // screen.
    if (built_ && next == view_) return;
    view_ = std::move(next);
    build();
}

void CompanionPanel::setPanelWidth(double width) {
    if (width == width_) return;
    width_ = width;
    refresh();
}

void CompanionPanel::select(std::optional<std::string> key) {
    // An empty key goes back to the first friend. The chosen day is dropped, but open details stay
    // open for the new friend.
    selection_ = std::move(key);
    selectedDate_.reset();
    refresh();
}

void CompanionPanel::chooseDate(std::optional<double> date) {
    // An empty date returns to the last day of the week.
    selectedDate_ = date;
    refresh();
}

void CompanionPanel::setShowingDetails(bool showing) {
    if (showingDetails_ == showing) return;
    showingDetails_ = showing;
    refresh();
}

void CompanionPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Compared as whole pixels, since width_ may hold a fraction: with 599.5 stored, a resize to
    // 599 changes nothing and spares a rebuild. A width of 0 is ignored.
    if (event->size().width() > 0 && event->size().width() != static_cast<int>(width_)) {
        setPanelWidth(event->size().width());
    }
}

void CompanionPanel::clearPointers() {
    // These widgets are children of the old body or of widgets inside it. A build creates only
    // some of them, so a pointer left standing would outlive its widget, and buildTeam would
    // measure a button that is no longer there.
    alone_ = nullptr;
    week_ = nullptr;
    metrics_ = nullptr;
    teamTitle_ = nullptr;
    connectionLine_ = nullptr;
    waiting_ = nullptr;
    sharing_ = nullptr;
    exitPreview_ = nullptr;
    groupPreview_ = nullptr;
    invitation_ = nullptr;
    labels_.clear();
}

namespace {

// The controls of a block that Tab reaches, in the order they were made, which a rebuild of the same view repeats.
std::vector<QWidget*> tabStops(QWidget& block) {
    std::vector<QWidget*> stops;
    for (QWidget* widget : block.findChildren<QWidget*>()) {
        // The bit test also accepts policies that contain tab focus, such as StrongFocus, and
        // leaves out widgets that take focus by click alone.
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->isHidden()) stops.push_back(widget);
    }
    return stops;
}

} // namespace

void CompanionPanel::build() {
    built_ = true;
    // A rebuild replaces every control: the one a keyboard user stands on is found again at its place in the new
    // content, so that a tick of the panel does not throw the focus out of it.
    std::optional<std::size_t> focusAt;
    bool focusByKeyboard = false;
    // Must run before the old body is hidden, because hiding it takes the focus away from the
    // control inside. Focus elsewhere, such as on the account link, is left untouched.
    if (QWidget* focused = QApplication::focusWidget(); body_ && focused && body_->isAncestorOf(focused)) {
        const std::vector<QWidget*> stops = tabStops(*body_);
        if (const auto found = std::find(stops.begin(), stops.end(), focused); found != stops.end()) {
            focusAt = static_cast<std::size_t>(found - stops.begin());
        }
        const FocusRing* ring = FocusRing::of(*this);
        focusByKeyboard = ring && ring->target() != nullptr;
    }
    if (body_) {
        // The old content may be the sender of the click that led here, so it goes on a later turn.
        body_->hide();
        column_->removeWidget(body_);
        body_->deleteLater();
    }
    clearPointers();
    const int side = view_.width < 600 ? 16 : 28;
    column_->setContentsMargins(side, 9, side, 20);
    body_ = new QWidget(this);
    auto* rows = new QVBoxLayout(body_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    if (view_.busy) {
        auto* progress = new QProgressBar(body_);
        progress->setObjectName("companionBusy");
        // An empty range turns the bar into a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setFixedSize(60, 8);
        progress->setTextVisible(false);
        rows->addWidget(progress);
    }
    if (view_.problem) {
        auto* problem = new QLabel(qs(*view_.problem), body_);
        problem->setObjectName("companionProblem");
        // Plain text keeps a message that contains markup characters from being drawn as rich
        // text.
        problem->setTextFormat(Qt::PlainText);
        problem->setWordWrap(true);
        rows->addWidget(problem);
    }
    if (view_.code) {
        // The callbacks hold the services weakly and lock them for the length of a call, so a late
        // click after the panel is gone does nothing, and a running call keeps them alive until it
        // returns.
        std::weak_ptr<CompanionServices> services = services_;
        invitation_ = new CompanionInvitationCard(
            view_.code->first, view_.code->second, services_->now,
            [services] {
                if (auto s = services.lock()) s->copyPlay();
            },
            [services] {
                if (auto s = services.lock()) s->startPlay();
            },
            body_);
        rows->addWidget(invitation_);
    }
    rows->addWidget(buildContent(body_));
    // The link outlives every rebuild: its account sheet is open while the user signs out or a status line in the
    // pasture changes, and must stay so. Signed out, the link hides and the open sheet shows the sign-in form.
    if (view_.signedIn && !accountLink_) {
        accountLink_ = new AccountLink(&panel_.circle(), this);
        column_->addWidget(accountLink_);
    }
    // Position 0 keeps the content above the account link, which stays in the layout between
    // rebuilds.
    column_->insertWidget(0, body_);
    body_->setEnabled(!view_.busy);
    body_->show();
    if (accountLink_) {
        accountLink_->setVisible(view_.signedIn);
        accountLink_->setEnabled(!view_.busy);
    }
    if (focusAt) {
        // Runs after show(), because Qt counts a new child as hidden until then and tabStops
        // leaves hidden ones out. The place is capped: a focus at index 5 goes to index 3 when
        // only four controls remain.
        const std::vector<QWidget*> stops = tabStops(*body_);
        if (!stops.empty()) {
            stops[std::min(*focusAt, stops.size() - 1)]->setFocus(focusByKeyboard ? Qt::TabFocusReason
                                                                                  : Qt::OtherFocusReason);
        }
    }
}

QWidget* CompanionPanel::buildContent(QWidget* parent) {
    // Neither in a pasture nor in the example, the user's row is the only companion, so the alone
    // card takes the place of the team and the friend column.
    if (!view_.inPasture && !view_.example) {
        auto* stats = new CompanionMetrics(view_.week.back(), view_.week, false, true, services_->counters,
                                           services_->runningTime);
        metrics_ = stats;
        auto* card = new QuielMeadow(
            view_.companions.front().look, view_.theme, view_.width,
            [this] { panel_.perform(PasturePanel::Action::of(PasturePanel::Action::Kind::dress)); }, stats,
            buildSharingRow(nullptr), services_->reduceMotion(), alonePage_, parent);
        // Only stores the page, with no refresh, so turning a page does not replace the card under
        // the pointer. The next rebuild starts at the stored page.
        card->pageChanged = [this](int page) { alonePage_ = page; };
        alone_ = card;
        return card;
    }
    auto* holder = new QWidget(parent);
    // The casts give both branches one type, as the conditional operator finds none common to the
    // two layout classes.
    QBoxLayout* stack = view_.width < 600 ? static_cast<QBoxLayout*>(new QVBoxLayout(holder))
                                          : static_cast<QBoxLayout*>(new QHBoxLayout(holder));
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(view_.width < 600 ? 20 : 30);
    QWidget* team = buildTeam(holder);
    if (view_.width >= 600) {
        // The team gets 29 percent of the width up to 220 pixels: 174 at a width of 600, and the
        // full 220 from about 759. buildTeam repeats this sum for the title, so the two must
        // change together.
        team->setFixedWidth(static_cast<int>(std::min(0.29 * view_.width, 220.0)));
        stack->addWidget(team, 0, Qt::AlignTop);
    } else {
        stack->addWidget(team);
    }
    stack->addWidget(buildFriendColumn(holder), 1, view_.width < 600 ? Qt::Alignment() : Qt::AlignTop);
    return holder;
}

QWidget* CompanionPanel::buildSharingRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    sharing_ = new CompanionSharingMenu(pasture_, services_, row);
    line->addWidget(sharing_);
    groupPreview_ = new QPushButton(qs(L("多人示例", "Group preview")), row);
    groupPreview_->setObjectName("meadow.example");
    groupPreview_->setAccessibleName(qs(L("多人示例", "Group preview")));
    groupPreview_->setFlat(true);
    groupPreview_->setMinimumHeight(30);
    groupPreview_->setCursor(Qt::PointingHandCursor);
    groupPreview_->setStyleSheet("QPushButton { border: none; padding: 0 10px; }");
    connect(groupPreview_, &QPushButton::clicked, this, [this] { panel_.setShowingExample(true); });
    line->addWidget(groupPreview_);
    return row;
}

QWidget* CompanionPanel::buildTeam(QWidget* parent) {
    auto* team = new QWidget(parent);
    team->setObjectName("companionTeam");
    auto* column = new QVBoxLayout(team);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    teamTitle_ = heading(view_.title, team);
    teamTitle_->setObjectName("teamTitle");
    header->addWidget(teamTitle_);
    header->addStretch(1);
    if (view_.inPasture) {
        sharing_ = new CompanionSharingMenu(pasture_, services_, team);
        header->addWidget(sharing_);
    } else if (view_.example) {
        exitPreview_ = new QPushButton(qs(L("退出示例", "Exit preview")), team);
        exitPreview_->setObjectName("exitPreview");
        exitPreview_->setFlat(true);
        connect(exitPreview_, &QPushButton::clicked, this, [this] { panel_.setShowingExample(false); });
        header->addWidget(exitPreview_);
    }
    column->addLayout(header);
    if (view_.width >= 600) {
        // One line, shrinking to three quarters before it is cut.
        const int room = static_cast<int>(std::min(0.29 * view_.width, 220.0)) - 8 -
                         (sharing_ ? sharing_->sizeHint().width() : exitPreview_ ? exitPreview_->sizeHint().width() : 0);
        QFont font = teamTitle_->font();
        const int natural = QFontMetrics(font).horizontalAdvance(teamTitle_->text());
        if (natural > room && room > 0) {
            // With 120 pixels of room, a title 150 wide gets the factor 0.8 and 13 pixels; one 240
            // wide would need 0.5, is held at 0.75 and gets 12.
            font.setPixelSize(std::max(1, static_cast<int>(17 * std::max(0.75, double(room) / natural))));
            teamTitle_->setFont(font);
        }
    }

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(view_.rowSpacing);
    const double size = portraitSize(view_.companions.size());
    for (std::size_t i = 0; i < view_.companions.size(); ++i) {
        const Companion& person = view_.companions[i];
        const bool selected = view_.selected && view_.selected->id == person.id;
        auto* label = new CompanionLabel(person, view_.horizontal, size, selected, team);
        attachMemberMenu(label);
        const int at = static_cast<int>(i);
        // Only the top is given: a cell aligned sideways shrinks the label to its portrait, since the name and
        // the status ask for no width of their own, and they would be drawn in none.
        grid->addWidget(label, at / view_.columns, at % view_.columns, Qt::AlignTop);
        labels_.push_back(label);
    }
    // Equal stretch shares the width evenly, so columns do not follow the length of the names.
    for (int c = 0; c < view_.columns; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    if (view_.connectionLine) {
        connectionLine_ = new QLabel(qs(*view_.connectionLine), team);
        connectionLine_->setObjectName("connectionLine");
        mute(connectionLine_);
        column->addWidget(connectionLine_);
    }
    return team;
}

void CompanionPanel::attachMemberMenu(CompanionLabel* label) {
    const Companion person = label->person();
    std::weak_ptr<CompanionServices> services = services_;
    if (person.isMe) {
        // In the example the user's own portrait does nothing when clicked.
        if (view_.example) return;
        const bool inPasture = view_.inPasture;
        const CircleMember::Mood mood = view_.mood;
        // The mood and the pasture flag are copies from build time. Both are part of View, so a
        // change makes a new label with new copies.
        connect(label, &QAbstractButton::clicked, this, [this, label, inPasture, mood, services] {
            QMenu menu;
            menu.addAction(qs(L("装扮小羊", "Dress my sheep")), [this] {
                panel_.perform(PasturePanel::Action::of(PasturePanel::Action::Kind::dress));
            });
            if (inPasture) {
                menu.addAction(qs(L("改名", "Rename")), [services] {
                    if (auto s = services.lock()) s->rename();
                });
            }
            QMenu* moods = menu.addMenu(qs(L("我的心情", "Mood")));
            auto* group = new QActionGroup(moods);
            for (CircleMember::Mood choice : CircleMember::allMoods) {
                QAction* item = moods->addAction(qs(circle::title(choice)));
                item->setCheckable(true);
                item->setChecked(choice == mood);
                group->addAction(item);
                connect(item, &QAction::triggered, this, [this, services, choice] {
                    if (auto s = services.lock()) s->setMood(choice);
                    // Shows the new mood at once instead of at the next tick.
                    refresh();
                });
            }
            // exec() runs its own event loop, in which a refresh may rebuild the panel. The label
            // is used only to place the menu, before that loop starts.
            menu.exec(label->mapToGlobal(QPoint(0, label->height())));
        });
        return;
    }
    const bool selected = label->selected();
    const std::optional<std::string> key = person.key;
    // The first click on a friend selects them and a second opens the details. The flag may be
    // captured because a change of selection rebuilds the labels.
    connect(label, &QAbstractButton::clicked, this, [this, selected, key] {
        if (selected) {
            setShowingDetails(true);
        } else {
            select(key);
        }
    });
    if (selected) label->setAccessibleDescription(qs(L("已选择", "Selected")));
    if (view_.example) return;
    // The same rule as canNudge, applied to this friend instead of the selected one.
    const bool enabled = !view_.pair || view_.peers.contains(person.id);
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(label, &QWidget::customContextMenuRequested, this, [label, services, enabled, id = person.id](QPoint at) {
        QMenu menu;
        QAction* nudge = menu.addAction(qs(L("蹭一蹭", "Nuzzle")), [services, id] {
            if (auto s = services.lock()) s->poke(id);
        });
        nudge->setEnabled(enabled);
        menu.exec(label->mapToGlobal(at));
    });
}

QWidget* CompanionPanel::buildFriendColumn(QWidget* parent) {
    auto* friends = new QWidget(parent);
    friends->setObjectName("friendColumn");
    auto* column = new QVBoxLayout(friends);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);
    if (view_.selected) {
        CompanionWeek::Inputs inputs;
        inputs.person = *view_.selected;
        inputs.days = view_.week;
        inputs.day = view_.day;
        inputs.example = view_.example;
        inputs.canNudge = view_.canNudge;
        inputs.showDetails = view_.showDetails;
        week_ = new CompanionWeek(std::move(inputs), friends);
        week_->selectDate = [this](std::optional<double> date) { chooseDate(date); };
        week_->setShowDetails = [this](bool showing) { setShowingDetails(showing); };
        std::weak_ptr<CompanionServices> services = services_;
        // The id is copied, because view_ is replaced on a rebuild while this callback may still
        // be held.
        week_->poke = [services, id = view_.selected->id] {
            if (auto s = services.lock()) s->poke(id);
        };
        column->addWidget(week_);
    } else {
        waiting_ = buildWaiting(friends);
        column->addWidget(waiting_);
        // Adds 3 pixels to the column's spacing of 11, for a gap of 14 below the waiting card.
        column->addSpacing(14 - 11);
    }
    // Shows the chosen day, unlike the alone card, which is given the last day of the week.
    metrics_ = new CompanionMetrics(view_.day, view_.week, view_.example, false, services_->counters,
                                    services_->runningTime, friends);
    column->addWidget(metrics_);
    return friends;
}

// Stands in for the week while there is no friend to select, as in a pasture that nobody else has
// joined. The status line is the play status in a pair and an invitation otherwise.
QWidget* CompanionPanel::buildWaiting(QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setObjectName("waitingCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(12);
    column->addWidget(heading(L("一起的时光", "Time together"), card));
    auto* text = new QLabel(qs(L("和朋友同时在线的日子，这里会开出一朵花。",
                                 "A flower blooms here each day you’re online together.")),
                            card);
    text->setWordWrap(true);
    mute(text);
    column->addWidget(text);
    auto* status = new QLabel(qs(view_.waitingStatus), card);
    status->setObjectName("waitingStatus");
    status->setWordWrap(true);
    mute(status);
    column->addWidget(status);
    return card;
}

} // namespace fernlow::app
