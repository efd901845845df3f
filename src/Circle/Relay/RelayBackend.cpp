/*
 * Turns circle operations into records for the relay link and folds the records that link hears
 * back into an in-memory picture of the group. Outgoing member, nudge and thread records pass
 * through keepRecord, while announce and leave post directly. Incoming bytes enter at heard, which
 * decodes them, updates the members, nudges and owner, and calls onNews or onThread; fetch then
 * answers from that state without asking the relay. Because kept records may arrive in differing
 * order, threads from unknown senders and an early closing wait in side fields until a member or
 * info record settles them.
 */
#include "Circle/Relay/RelayBackend.h"

#include "Circle/Relay/RelayRecord.h"
#include "Circle/Store/CircleError.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Platform/RunLoop.h"
#include "SceneBase/Text.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fernlow::circle {

namespace {

class RelayCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "relay"; }
    std::string message(int) const override { return RelayBackend::NotConnected::description(); }
};

// One static object serves the whole process because std::error_category compares by address;
// NotConnected::is would miss errors made with a second instance.
const std::error_category& relayCategory() {
    static const RelayCategory category;
    return category;
}

} // namespace

std::string RelayBackend::NotConnected::description() {
    return scene::L("还没连上，连上后会自动发出", "Not connected yet; it goes out once connected");
}

// The value 1 carries no detail, since message ignores it, but it must not be 0: a std::error_code
// of 0 tests as no error.
platform::Error RelayBackend::NotConnected::error() {
    return platform::Error(description(), std::error_code(1, relayCategory()));
}

bool RelayBackend::NotConnected::is(const platform::Error& error) { return error.code.category() == relayCategory(); }

RelayBackend::RelayBackend(RelayKeep keep, std::string room) : keep(std::move(keep)), room(std::move(room)) {
    // The parameter keep has been moved from by now, so the member is read through this->. Setting
    // the owner here means that, in a group the user made, heardInfo refuses an info record from
    // another id from the start.
    if (this->keep.owner) owner = this->keep.me;
}

double RelayBackend::now() const { return platform::RunLoop::main().clock().now(); }

void RelayBackend::news() const {
    if (onNews) onNews();
}

std::shared_ptr<RelayLink> RelayBackend::readyLink() const {
    // The locked pointer is handed to the caller, so the link stays alive for the whole post or
    // drop even if its other holders let go of it.
    auto held = link.lock();
    if (!held || !held->ready()) return nullptr;
    return held;
}

// A missing link, a link not yet ready, a record that could not be encoded and a refused post all
// end in the same NotConnected error, so callers cannot tell them apart.
platform::Result<void> RelayBackend::keepRecord(const std::optional<std::string>& encoded, const std::string& key,
                                                std::int64_t seconds) {
    auto held = readyLink();
    if (held && encoded && held->post(*encoded, key, seconds)) return {};
    return NotConnected::error();
}

platform::Result<void> RelayBackend::publishNow(const CircleMember& member) {
    CircleMember record = member;
    // The name is cut in a copy, so the caller's member keeps its full name.
    record.name = platform::Graphemes::prefix(record.name, RelayKeep::nameLimit);
    // The key must be built before the record is moved into the encoder, as its id may be empty
    // afterwards.
    const auto key = RelayRecord::memberSlot(room, record.id);
    return keepRecord(RelayRecord{RelayRecord::Member{std::move(record)}}.encoded(), key, RelayKeep::memberKeep);
}

void RelayBackend::publish(const CircleMember& member, Done<void> done) {
    complete<void>(std::move(done), publishNow(member));
}

void RelayBackend::send(const CircleNudge& nudge, Done<void> done) {
    const auto key = RelayRecord::nudgeSlot(room, nudge.from, nudge.to);
    complete<void>(std::move(done), keepRecord(RelayRecord{RelayRecord::Nudge{nudge}}.encoded(), key,
                                               RelayKeep::nudgeKeep));
}

void RelayBackend::sendThread(const TouchThread& thread, const std::optional<CircleNudge>& legacy, Done<bool> done) {
    // Each candidate is measured as the complete encoded record, legacy nudge included, so the
    // limit applies to what really goes out. The fitted bytes are posted as they stand, without a
    // second encoding.
    const auto fitted = thread.fitting(recordLimit, [&](const TouchThread& candidate) {
        auto encoded = RelayRecord{RelayRecord::Thread{candidate.wireJson(), legacy}}.encoded();
        if (!encoded) return std::optional<std::vector<std::uint8_t>>();
        return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(encoded->begin(), encoded->end()));
    });
    if (!fitted) {
        complete<bool>(std::move(done), NotConnected::error());
        return;
    }
    const auto key = RelayRecord::nudgeSlot(room, fitted->thread.from, fitted->thread.to);
    auto sent = keepRecord(std::string(fitted->bytes.begin(), fitted->bytes.end()), key, RelayKeep::nudgeKeep);
    if (!sent) {
        complete<bool>(std::move(done), sent.error());
        return;
    }
    complete<bool>(std::move(done), true);
}

void RelayBackend::fetch(Done<Fetched> done) {
    if (closed) {
        complete<Fetched>(std::move(done), CircleError::pastureGone().error());
        return;
    }
    const double at = now();
    // Expired nudges are pruned when the group is read, not by a timer. One that is exactly
    // lifetime seconds old is still returned.
    std::erase_if(nudges, [&](const auto& entry) { return at - entry.second.at > CircleNudge::lifetime; });
    Fetched fetched;
    for (const auto& [id, member] : members) fetched.members.push_back(member);
    for (const auto& [id, nudge] : nudges) fetched.nudges.push_back(nudge);
    complete<Fetched>(std::move(done), std::move(fetched));
}

void RelayBackend::remove(const std::vector<std::string>&, Done<void> done) {
    // Nudges expire on the relay and here; there is nothing to delete.
    complete<void>(std::move(done), {});
}

void RelayBackend::announce(const std::string& text) {
    if (!keep.owner) return;
    const auto encoded = RelayRecord{RelayRecord::Info{keep.me, text, now()}}.encoded();
    auto held = readyLink();
    // The fixed key makes a later title replace the earlier one at the relay instead of piling up
    // beside it.
    if (held && encoded) held->post(*encoded, std::string("info"), RelayKeep::memberKeep);
}

bool RelayBackend::leave() {
    auto held = readyLink();
    if (keep.owner) {
        const auto encoded = RelayRecord{RelayRecord::Closed{keep.me}}.encoded();
        // Kept under a key, so that members who connect later hear the closing in the replay.
        return held && encoded && held->post(*encoded, std::string("closed"), RelayKeep::memberKeep);
    }
    const auto encoded = RelayRecord{RelayRecord::Left{keep.me}}.encoded();
    if (!held || !encoded) return false;
    // The farewell has no key, so the relay is not asked to keep it. It goes out before the drop:
    // if it fails, the own member record stays in its slot and the caller gets false. The outcome
    // of the drop does not change the answer.
    if (!held->post(*encoded, std::nullopt, 0)) return false;
    held->drop(RelayRecord::memberSlot(room, keep.me));
    return true;
}

void RelayBackend::heard(std::string_view bytes, std::optional<double> stamp) {
    auto record = RelayRecord::decode(bytes);
    if (!record) return;
    const double at = now();
    std::visit(
        [&](auto& body) {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, RelayRecord::Member>) {
                CircleMember& member = body.member;
                // The own record coming back only confirms what the relay holds. It never enters
                // members, which is why the size check below adds one for the user.
                if (member.id == keep.me) {
                    confirmed = member.updated;
                    return;
                }
                // The stamp raises the time first and now caps it last, so now wins. With updated
                // 100, stamp 160 and now 150, the result is 150. A stamp that is not finite is
                // ignored.
                if (stamp && std::isfinite(*stamp)) member.updated = std::max(member.updated, *stamp);
                member.updated = std::min(member.updated, at);
                const auto held = members.find(member.id);
                // A replayed older record must not overwrite a newer one; one with an equal time
                // does replace it.
                if (held != members.end() && held->second.updated > member.updated) return;
                // A group holds at most six people, the user among them: ids beyond that never reach the hub or
                // the scenes, whoever made them up.
                if (held == members.end() && members.size() + 1 >= RelayKeep::mostMembers) {
                    if (!toldOfCrowd_) {
                        toldOfCrowd_ = true;
                        platform::logWarning("circle", "A relay group names more than six members; the others are "
                                                       "left out");
                    }
                    return;
                }
                members.insert_or_assign(member.id, member);
                news();
                // The thread waits for the member to be stored and announced. It is taken out of
                // the map before the callback runs, so it is handed on only once.
                if (const auto waiting = strangers_.find(member.id); waiting != strangers_.end()) {
                    const TouchThread thread = std::move(waiting->second);
                    strangers_.erase(waiting);
                    if (onThread) onThread(thread);
                }
            } else if constexpr (std::is_same_v<T, RelayRecord::Nudge>) {
                CircleNudge& nudge = body.nudge;
                // Age is checked on the sender's time, before the cap. A nudge dated ahead of now
                // has a negative age, passes, and is then set to now.
                if (at - nudge.at > CircleNudge::lifetime) return;
                nudge.at = std::min(nudge.at, at);
                // Nudges in the same direction that are no newer than this one make way for it;
                // the opposite direction is untouched.
                std::erase_if(nudges, [&](const auto& entry) {
                    const CircleNudge& held = entry.second;
                    return held.from == nudge.from && held.to == nudge.to && !(held.at > nudge.at);
                });
                nudges.insert_or_assign(nudge.id, nudge);
                news();
            } else if constexpr (std::is_same_v<T, RelayRecord::Thread>) {
                if (RelayRecord::threadFrom(body.wire) == keep.me && RelayRecord::threadTo(body.wire) == keep.me) return;
                auto thread = TouchThread::fromWireJson(body.wire);
                if (!thread) return;
                if (thread->from != keep.me && !members.contains(thread->from)) {
                    // A sender already waiting can replace its thread even when the map is full; a
                    // new sender beyond the sixth is dropped. This bounds what unknown ids can
                    // make the store hold.
                    if (strangers_.contains(thread->from) || strangers_.size() < RelayKeep::mostMembers) {
                        strangers_.insert_or_assign(thread->from, std::move(*thread));
                    }
                    return;
                }
                if (onThread) onThread(*thread);
            } else if constexpr (std::is_same_v<T, RelayRecord::Info>) {
                heardInfo(body.owner, body.title);
            } else if constexpr (std::is_same_v<T, RelayRecord::Left>) {
                // Erasing the member frees a place under the size limit. Nudges to the leaver go
                // as well as those from it.
                members.erase(body.by);
                strangers_.erase(body.by);
                std::erase_if(nudges, [&](const auto& entry) {
                    return entry.second.from == body.by || entry.second.to == body.by;
                });
                news();
            } else {
                heardClosed(body.by);
            }
        },
        record->body);
}

void RelayBackend::heardInfo(const std::string& by, const std::string& text) {
    // The first info record fixes the owner; later ones from other ids change neither owner nor
    // title.
    if (owner && by != *owner) return;
    owner = by;
    title = text;
    // Example: a closing by "a" arrives first and is parked. Info from "a" then closes the group,
    // while info from "b" makes "b" the owner and discards the parked closing.
    if (closedBeforeInfo_ == by) closed = true;
    closedBeforeInfo_.reset();
    news();
}

void RelayBackend::heardClosed(const std::string& by) {
    // The user's own closing, replayed by the relay, does not mark the group closed here.
    if (by == keep.me || closed) return;
    if (!owner) {
        closedBeforeInfo_ = by;
        return;
    }
    if (by != *owner) return;
    // From here on fetch fails with the pastureGone error instead of returning members.
    closed = true;
    news();
}

} // namespace fernlow::circle
