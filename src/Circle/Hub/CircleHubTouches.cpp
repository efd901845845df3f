/*
 * Records touches between friends in the ledger and carries them both ways. A touch goes out as a
 * live event when the friend is a present peer, and the ledger's threads or nudges go through
 * flushTouches, which picks the route by mode. Cloud, relay and folder flushes walk their list one
 * request at a time under flushing_; a flush wanted meanwhile sets flushAgain_, and flushEnded
 * starts it. Incoming threads pass through mergeThread, which updates the ledger and raises
 * moments in TouchFeed, while postTouches hands the feed the full current state.
 */
#include "Circle/Hub/CircleHub.h"

#include "Records/TouchFeed.h"
#include "Circle/Relay/RelayRecord.h"

#include <algorithm>

namespace fernlow::circle {

namespace {

// The choice is stored under this key; changing the string makes readReceipts fall back to true
// for everyone who had switched it off.
constexpr std::string_view readReceiptsKey = "touch.readReceipts";

// Each call draws a new random token. Callers that send down and then tap reuse one event, so both
// carry the same token.
PlayEvent event(PlayEvent::Kind kind, const std::string& from, const std::string& to) {
    PlayEvent e;
    e.kind = kind;
    e.from = from;
    e.to = to;
    e.token = Uuid::random();
    return e;
}

} // namespace

// A present peer gets down and tap as live events. For anyone else the touch is shown locally and
// left to the ledger, which is flushed at once rather than after flushDelay. Poking oneself does
// nothing.
void CircleHub::poke(const std::string& member) {
    if (!myID_ || member == *myID_) return;
    if (play().peers().contains(member)) {
        PlayEvent e = event(PlayEvent::Kind::down, *myID_, member);
        play().send(e);
        e.kind = PlayEvent::Kind::tap;
        if (ledger_) {
            const Touch touch = ledger_->tap(member, now());
            ledger_->markLive(touch.id);
            flushSoon();
            // The tap carries the ledger's id, count and reply, so the live event and the stored
            // thread speak of the same touch. Without a ledger the tap still goes out, only
            // without these.
            e.touch = touch.id;
            e.touchN = touch.count;
            e.reply = touch.reply;
        }
        play().send(e);
        return;
    }
    play().local(*myID_, member);
    if (ledger_) {
        ledger_->tap(member, now());
        play().recordFriendAction();
        flushTouches();
    }
}

// Answers one particular touch. If the ledger gives no reply for touchId, nothing is sent. The
// flush at the end runs in both branches, so the reply also goes by way of the ledger when it was
// sent live.
void CircleHub::tapBack(const std::string& friendId, const std::string& touchId) {
    if (!ledger_ || !myID_) return;
    const auto reply = ledger_->reply(touchId, now());
    if (!reply) return;
    if (play().peers().contains(friendId)) {
        ledger_->markLive(reply->id);
        PlayEvent e = event(PlayEvent::Kind::down, *myID_, friendId);
        play().transmit(e);
        e.kind = PlayEvent::Kind::tap;
        e.touch = reply->id;
        e.touchN = 1;
        e.reply = touchId;
        play().transmit(e);
    } else {
        play().recordFriendAction();
    }
    flushTouches();
}

// Records a tap and returns its id, count and reply, but sends no live event itself.
std::optional<SceneTouch> CircleHub::sceneTouch(const std::string& friendId) {
    if (!ledger_) return std::nullopt;
    const Touch touch = ledger_->tap(friendId, now());
    ledger_->markLive(touch.id);
    flushSoon();
    return SceneTouch{touch.id, touch.count, touch.reply};
}

void CircleHub::openDew(const std::string& friendId) {
    if (!ledger_) return;
    ledger_->open(friendId, now());
    flushTouches();
}

// Brings the ledger in line with the current scope and identity. It is kept when both are
// unchanged, replaced when either differs, and dropped when one of them is missing. The old ledger
// is flushed before it is let go.
void CircleHub::syncLedger() {
    const auto scope = ledgerScopeNow();
    if (scope && myID_) {
        if (ledgerScope_ == scope && ledger_ && ledger_->me() == *myID_) return;
        if (ledger_) ledger_->flush();
        const auto legacy = legacyScopeNow();
        // Has to precede the new ledger and the flower book, which are both opened under the new
        // scope and would otherwise miss what was kept under the legacy one.
        if (legacy) moveScopedKeys(*legacy, *scope);
        companionScope_ = legacy;
        ledger_ = std::make_shared<TouchLedger>(*myID_, *scope, ledgerStore(), readReceipts(), loop().clock(), &d());
        ledger_->onChange = [weak = std::weak_ptr<CircleHub*>(self_)] {
            if (auto self = weak.lock()) (**self).postTouches();
        };
        ledger_->onStored = [weak = std::weak_ptr<CircleHub*>(self_)] {
            if (auto self = weak.lock()) (**self).flushSoon();
        };
        ledgerScope_ = scope;
        flowerBook_ = FlowerBook::load(*scope, d());
        postTouches();
        // What the restored ledger still owes goes out.
        later([](CircleHub& hub) { hub.flushTouches(); });
        return;
    }
    if (ledger_) {
        ledger_->flush();
        ledger_.reset();
        ledgerScope_.reset();
        companionScope_.reset();
        TouchFeed::reset();
    }
}

void CircleHub::postTouches() {
    if (!ledger_) {
        TouchFeed::reset();
        return;
    }
    std::set<std::string> members;
    for (const CircleMember& member : snapshot_.members) members.insert(member.id);

    std::vector<DewInfo> dews;
    for (const Touch& touch : ledger_->unopened(std::nullopt)) {
        // With no members known yet the filter is off, so waiting touches are not hidden merely
        // because the snapshot is empty. Once members are known, touches from anyone else are left
        // out.
        if (!members.empty() && !members.contains(touch.from)) continue;
        auto dew = std::find_if(dews.begin(), dews.end(), [&](const DewInfo& d) { return d.friendId == touch.from; });
        if (dew == dews.end()) {
            dews.push_back(DewInfo{touch.from, {}});
            dew = std::prev(dews.end());
        }
        dew->touches.push_back(touch);
    }
    // One entry per friend, newest first; the stable sort keeps ledger order on ties. If a
    // friend's newest touch is at 5 and another's at 9, the second comes first.
    std::stable_sort(dews.begin(), dews.end(), [](const DewInfo& a, const DewInfo& b) { return a.newest() > b.newest(); });

    std::map<std::string, TouchFeed::Latest> latest;
    for (const std::string& member : members) {
        if (member == myID_) continue;
        if (auto out = ledger_->latest(member)) latest[member] = TouchFeed::Latest{out->state, out->touch.last, out->stateAt};
    }
    TouchFeed::post(std::move(dews), std::move(latest), reconnecting());
    changed();
}

void CircleHub::flushSoon() {
    if (flushScheduled_) return;
    flushScheduled_ = true;
    after(flushDelay, [](CircleHub& hub) {
        // Cleared before flushing, so a change made during the flush can schedule the next one.
        hub.flushScheduled_ = false;
        hub.flushTouches();
    });
}

// Sends what the ledger still owes. Returning early loses nothing: dirty threads and pending
// touches stay in the ledger for a later call.
void CircleHub::flushTouches() {
    if (!ledger_ || locked_) return;
    std::set<std::string> friends = ledger_->dirty();
    const std::vector<Touch> pending = ledger_->pending();
    // The set merges both sources: dirty friends a and b with pending touches to b and c give a, b
    // and c, each handled once.
    for (const Touch& touch : pending) friends.insert(touch.to);
    if (friends.empty()) return;
    if (flushing_) {
        flushAgain_ = true;
        return;
    }
    switch (mode_.kind) {
    case ModeKind::play: {
        if (!live_ || !live_->ready()) return;
        for (const std::string& friendId : friends) {
            // The encoder is handed to fitting so that size is judged on the encoded record,
            // against pairRecordLimit. A thread that cannot be fitted is skipped and not marked as
            // written.
            const auto fitted = ledger_->thread(friendId).fitting(pairRecordLimit, [](const TouchThread& candidate) {
                auto encoded = RelayRecord{RelayRecord::Thread{candidate.wireJson(), std::nullopt}}.encoded();
                if (!encoded) return std::optional<std::vector<std::uint8_t>>();
                return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(encoded->begin(), encoded->end()));
            });
            if (!fitted) continue;
            const std::string key = RelayRecord::nudgeSlot(live_->room(), fitted->thread.from, fitted->thread.to);
            // Marked as written only if the link took the post; otherwise the friend stays due for
            // the next flush.
            if (live_->post(fitted->bytes, key, static_cast<int>(RelayKeep::nudgeKeep))) ledger_->wrote(friendId);
        }
        return;
    }
    case ModeKind::off: return;
    case ModeKind::cloud: {
        if (!backend_ || !myID_) return;
        std::vector<Touch> picked;
        for (const Touch& touch : pending) {
            // Takes single taps, and bursts whose last time still equals the first. A touch with
            // count 3, at 10 and last 12 is left out.
            if (touch.count == 1 || touch.last == touch.at) picked.push_back(touch);
        }
        // An iCloud pasture carries no threads: what is due goes as nudges or not at all.
        for (const std::string& friendId : friends) ledger_->wrote(friendId);
        if (picked.empty()) return;
        flushing_ = true;
        flushCloud(std::move(picked), backend_, 0);
        return;
    }
    case ModeKind::relay:
        // Relay mode writes only over a ready live link, whereas folder mode below needs just the
        // backend.
        if (!backend_ || !live_ || !live_->ready()) return;
        flushing_ = true;
        flushRelay({friends.begin(), friends.end()}, backend_, ledger_, 0, false);
        return;
    case ModeKind::folder:
        if (!backend_) return;
        flushing_ = true;
        flushRelay({friends.begin(), friends.end()}, backend_, ledger_, 0, true);
        return;
    }
}

// Sends one nudge, then calls itself with the next index from the answer. A failed send does not
// stop the walk; that touch is simply not confirmed.
void CircleHub::flushCloud(std::vector<Touch> picked, std::shared_ptr<CircleBackend> store, std::size_t index) {
    if (index >= picked.size() || !myID_) return flushEnded();
    // A copy, because picked is moved into the callback below while the touch's id is still
    // needed.
    const Touch touch = picked[index];
    const CircleNudge nudge{touch.id, *myID_, touch.to, touch.at};
    // The ledger is held from the time of sending, since syncLedger may have replaced ledger_
    // before the answer comes.
    const std::shared_ptr<TouchLedger> ledger = ledger_;
    store->send(nudge, [weak = std::weak_ptr<CircleHub*>(self_), picked = std::move(picked), store, index, ledger,
                        id = touch.id](platform::Result<void> sent) mutable {
        auto self = weak.lock();
        if (!self) return;
        if (sent && ledger) ledger->confirmSent(id);
        (**self).flushCloud(std::move(picked), std::move(store), index + 1);
    });
}

// Walks the friends like flushCloud, but ends at the first error, leaving the rest due. An answer
// of false is no error: the friend is not marked as written and the walk goes on. The same ledger
// is used throughout, even if the hub changes its own.
void CircleHub::flushRelay(std::vector<std::string> friends, std::shared_ptr<CircleBackend> store,
                           std::shared_ptr<TouchLedger> ledger, std::size_t index, bool folder) {
    if (index >= friends.size() || !ledger) return flushEnded();
    const std::string friendId = friends[index];
    const TouchThread thread = ledger->thread(friendId);
    store->sendThread(thread, ledger->legacyNudge(friendId),
                      [weak = std::weak_ptr<CircleHub*>(self_), friends = std::move(friends), store, ledger, index,
                       folder, friendId, thread](platform::Result<bool> took) mutable {
                          auto self = weak.lock();
                          if (!self) return;
                          CircleHub& hub = **self;
                          if (!took) {
                              if (folder && !hub.disconnectedSince_) {
                                  hub.disconnectedSince_ = hub.now();
                                  hub.changed();
                              }
                              return hub.flushEnded();
                          }
                          if (took.value()) {
                              ledger->wrote(friendId);
                              // In folder mode a thread that was taken is also fed back to the
                              // ledger as heard, in exactly the version that was sent.
                              if (folder) ledger->heard(thread, hub.now());
                          }
                          hub.flushRelay(std::move(friends), std::move(store), std::move(ledger), index + 1, folder);
                      });
}

void CircleHub::flushEnded() {
    // Must be cleared first, or flushTouches would only set flushAgain_ again and send nothing.
    flushing_ = false;
    if (flushAgain_) {
        flushAgain_ = false;
        flushTouches();
    }
}

void CircleHub::heardThread(const TouchThread& thread) {
    if (!ledger_) return;
    mergeThread(thread);
}

// Only delivered, opened and replied raise a moment; pending and sent pass silently. If the merge
// leaves the ledger dirty, the result is flushed back shortly.
void CircleHub::mergeThread(const TouchThread& thread) {
    if (!ledger_) return;
    const TouchLedger::Heard heard = ledger_->heard(thread, now());
    for (const Touch& touch : heard.play) {
        TouchFeed::moment(TouchMoment::arrivedKind(touch.reply.has_value()), touch.from);
    }
    for (const TouchLedger::Progress& moved : heard.progressed) {
        switch (moved.state) {
        case TouchState::delivered: TouchFeed::moment(TouchMoment::Kind::delivered, moved.friendId); break;
        case TouchState::opened: TouchFeed::moment(TouchMoment::Kind::opened, moved.friendId); break;
        case TouchState::replied: TouchFeed::moment(TouchMoment::Kind::replied, moved.friendId); break;
        case TouchState::pending:
        case TouchState::sent: break;
        }
    }
    if (!ledger_->dirty().empty()) flushSoon();
}

bool CircleHub::readReceipts() const { return d().boolean(readReceiptsKey).value_or(true); }

void CircleHub::setReadReceipts(bool on) {
    d().set(readReceiptsKey, platform::DefaultsValue(on));
    if (ledger_) ledger_->setReadReceipts(on);
    changed();
}

// Counts touches, not friends, and does not filter by membership: three unopened touches from one
// friend count as 3.
int CircleHub::unopenedVisits() const {
    return ledger_ ? static_cast<int>(ledger_->unopened(std::nullopt).size()) : 0;
}

// One visitor per friend, dated by the latest touch. Touches from a at 5 and 8 and from b at 6
// give a at 8, then b at 6. Senders who are not in the snapshot are dropped.
std::vector<CircleHub::Visitor> CircleHub::visitors() const {
    if (!ledger_) return {};
    std::map<std::string, double> latest;
    for (const Touch& touch : ledger_->unopened(std::nullopt)) {
        auto& at = latest[touch.from];
        at = std::max(at, touch.last);
    }
    std::vector<Visitor> list;
    for (const auto& [from, at] : latest) {
        if (const CircleMember* member = snapshot_.member(from)) list.push_back(Visitor{*member, at});
    }
    std::stable_sort(list.begin(), list.end(), [](const Visitor& a, const Visitor& b) { return a.at > b.at; });
    return list;
}

// The friend has to be a known member, a present peer on a ready link, and have announced
// compatible features that include "lick2". A missing feature list counts as no.
bool CircleHub::canSendVisit(const std::string& member) const {
    if (!myID_ || member == *myID_ || !snapshot_.member(member)) return false;
    if (!live_ || !live_->ready() || !play().peers().contains(member)) return false;
    const auto features = live_->features().find(member);
    if (features == live_->features().end() || !features->second.compatible()) return false;
    const auto& supports = features->second.supports;
    return supports && std::find(supports->begin(), supports->end(), "lick2") != supports->end();
}

void CircleHub::sendVisit(VisitReason reason, const std::string& member) {
    if (!myID_ || !canSendVisit(member)) return;
    PlayEvent e = event(PlayEvent::Kind::lick, *myID_, member);
    e.visitReason = reason;
    play().send(e);
}

// The first member in snapshot order who can receive a visit, in play mode only.
std::optional<CircleMember> CircleHub::writingPartner() const {
    if (mode_.kind != ModeKind::play || !myID_) return std::nullopt;
    for (const CircleMember& member : snapshot_.members) {
        if (member.id != *myID_ && canSendVisit(member.id)) return member;
    }
    return std::nullopt;
}

// The partner is worked out afresh, so a drawing for somebody who is no longer the writing partner
// is refused. True means the link accepted the event, and only then is the friend action recorded.
bool CircleHub::sendDrawing(const std::vector<std::uint8_t>& drawing, const std::string& member) {
    if (!myID_ || !live_) return false;
    const auto partner = writingPartner();
    if (!partner || partner->id != member) return false;
    PlayEvent e = event(PlayEvent::Kind::lick, *myID_, member);
    e.visitReason = VisitReason::hello;
    e.handwriting = drawing;
    if (!live_->send(e, std::nullopt, false)) return false;
    play().recordFriendAction();
    return true;
}

} // namespace fernlow::circle
