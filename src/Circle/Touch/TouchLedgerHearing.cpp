// The receiving half of the ledger: friends' threads, live taps, nudges, and opening what arrived.
#include "Circle/Touch/TouchLedger.h"

#include "Records/Uuid.h"

#include <algorithm>

namespace fernlow::circle {

namespace {

bool idFits(const std::string& id) { return !id.empty() && id.size() <= TouchThread::maxIdBytes; }

void reopenUnanswered(TouchLedger::In& entry) {
    // A friend who touches again after the user opened the touch is new news, unless the user already answered.
    if (entry.opened && !entry.replied) {
        entry.opened = false;
        entry.openedAt.reset();
    }
}

} // namespace

TouchLedger::Heard TouchLedger::heard(const TouchThread& thread, double now) {
    Heard result;
    if (thread.from == me_) {
        bool changed = false;
        for (const Touch& written : thread.touches) {
            const auto found = outgoing_.find(written.id);
            if (found == outgoing_.end() || found->second.state != TouchState::pending) continue;
            Out& entry = found->second;
            // A tap folded in while the thread was being written leaves the touch pending for the next write.
            if (written.count >= entry.touch.count || written.last >= entry.touch.last) {
                entry.state = TouchState::sent;
                entry.stateAt = now;
                changed = true;
            }
        }
        if (changed) {
            save();
            notify();
        }
        return result;
    }
    if (thread.to != me_) return result;

    const std::string& friendId = thread.from;
    bool changed = false;
    for (Touch touch : thread.touches) {
        // A friend's clock running ahead must not make a touch that never expires, or one that plays for ever:
        // a stamp from the future counts as the moment it was heard.
        touch.last = std::min(touch.last, now);
        touch.at = std::min(touch.at, touch.last);
        if (now - touch.last > Touch::lifetime) continue;
        const auto found = incoming_.find(touch.id);
        if (found == incoming_.end()) {
            In entry{touch, now, false, std::nullopt, false, false, now - touch.last < playWindow};
            entry.touch.from = friendId;
            entry.touch.to = me_;
            if (entry.played) result.play.push_back(entry.touch);
            unstored_.insert(touch.id);
            incoming_.emplace(touch.id, std::move(entry));
            dirty_.insert(friendId);
            changed = result.dews = true;
            continue;
        }
        In& entry = found->second;
        // Ids are unique per sender only: another friend's touch with the same id is not this one.
        if (entry.touch.from != friendId) continue;
        if (!(touch.count > entry.touch.count || touch.last > entry.touch.last)) continue;
        const bool grew = touch.count > entry.touch.count;
        entry.touch.count = std::max(entry.touch.count, touch.count);
        entry.touch.last = std::max(entry.touch.last, touch.last);
        if (grew) {
            reopenUnanswered(entry);
            if (!entry.played && now - entry.touch.last < playWindow) result.play.push_back(entry.touch);
        }
        changed = result.dews = true;
    }
    for (const auto& [id, receipt] : thread.receipts) {
        const auto found = outgoing_.find(id);
        if (found == outgoing_.end()) continue;
        Out& entry = found->second;
        if (entry.touch.to != friendId || number(entry.state) >= number(receipt.state)) continue;
        entry.state = receipt.state;
        entry.stateAt = now;
        result.progressed.push_back({friendId, receipt.state, entry.touch});
        changed = true;
    }
    if (changed) {
        save();
        notify();
    }
    return result;
}

void TouchLedger::heardLive(const std::string& from, std::optional<std::string> id, int count,
                            std::optional<std::string> reply, double now) {
    // The live link checks these limits too; a tap that breaks them is dropped here as well, so that nothing from
    // a peer reaches the stored ledger unchecked.
    if (from.empty() || from == me_ || from.size() > TouchThread::maxMemberBytes) return;
    if (id && !idFits(*id)) return;
    if (reply && !idFits(*reply)) reply.reset();
    count = std::clamp(count, 1, static_cast<int>(TouchThread::maxCount));

    const bool given = id.has_value();
    const std::string touchId = given ? *id : "live-" + Touch::makeId();
    if (const auto found = incoming_.find(touchId); found != incoming_.end()) {
        In& entry = found->second;
        if (entry.touch.from != from || entry.touch.count >= count) return;
        entry.touch.count = count;
        entry.touch.last = now;
        reopenUnanswered(entry);
        save();
        notify();
        return;
    }
    if (!given) {
        // Older peers send no id: their taps fold like the user's own.
        In* folding = nullptr;
        for (auto& [key, entry] : incoming_) {
            if (!entry.legacy || entry.touch.from != from || entry.opened) continue;
            if (!folding || entry.touch.last > folding->touch.last) folding = &entry;
        }
        if (folding && now - folding->touch.last < foldWindow) {
            folding->touch.count += 1;
            folding->touch.last = now;
            save();
            notify();
            return;
        }
    }
    Touch touch{touchId, from, me_, now, now, count, std::move(reply)};
    incoming_.emplace(touchId, In{std::move(touch), now, false, std::nullopt, false, !given, true});
    if (given) {
        unstored_.insert(touchId);
        dirty_.insert(from);
    }
    save();
    notify();
}

bool TouchLedger::heardNudge(const CircleNudge& nudge, std::optional<double> now) {
    const double time = now.value_or(clock_.now());
    if (nudge.to != me_ || nudge.from == me_ || nudge.from.empty()) return false;
    if (incoming_.contains(nudge.id) || outgoing_.contains(nudge.id)) return false;
    if (time - nudge.at > CircleNudge::lifetime) return false;
    const double at = std::min(nudge.at, time); // a stamp from the future counts as the moment it was heard
    Touch touch{nudge.id, nudge.from, me_, at, at, 1, std::nullopt};
    incoming_.emplace(nudge.id, In{std::move(touch), time, false, std::nullopt, false, true,
                                   time - at < CircleNudge::playable});
    save();
    notify();
    return true;
}

std::vector<Touch> TouchLedger::unopened(const std::optional<std::string>& friendId) const {
    std::vector<Touch> touches;
    for (const auto& [id, entry] : incoming_) {
        if (entry.opened || (friendId && entry.touch.from != *friendId)) continue;
        touches.push_back(entry.touch);
    }
    std::stable_sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) { return a.at < b.at; });
    return touches;
}

std::vector<Touch> TouchLedger::open(const std::string& friendId, double now) {
    std::vector<Touch> touches = unopened(friendId);
    if (touches.empty()) return touches;
    bool receipted = false;
    for (const Touch& touch : touches) {
        In& entry = incoming_.at(touch.id);
        entry.opened = true;
        entry.openedAt = now;
        receipted = receipted || !entry.legacy;
    }
    if (readReceipts_ && receipted) dirty_.insert(friendId);
    save();
    notify();
    return touches;
}

} // namespace fernlow::circle
