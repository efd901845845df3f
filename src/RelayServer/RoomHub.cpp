/*
 * Admits sockets into relay rooms, seats them and moves their texts through a store. An upgrade
 * passes admit, which leaves a hold counted against the limits, then join, which swaps the hold
 * for a seat and replays the kept records before the seat goes live. Frames run from receive to
 * the store and come back through deliver to the room's live members, the writer included. The
 * maps of seats, rooms, holds and addresses must change together, since the limits are checked
 * against them. Store callbacks can run late, so they carry weak references and look the state up
 * again.
 */
#include "RelayServer/RoomHub.h"

#include "RelayServer/ClientAddress.h"
#include "RelayServer/RoomWord.h"

#include <cmath>
#include <vector>

namespace fernlow::relay {

namespace {

// "<13 digits>:" in front of a frame, with room to spare for clocks far ahead.
constexpr std::size_t stampRoom = 20;

} // namespace

RoomHub::RoomHub(RoomStore& store, const TicketBook& tickets, const RelayLimits& limits, const platform::Clock& clock)
    : store_(store), tickets_(tickets), limits_(limits), clock_(clock), self_(std::make_shared<RoomHub*>(this)) {
    // The callback holds a weak reference to self_, which the hub alone keeps for its lifetime, so
    // a call after the hub is gone does nothing. Locking it keeps only the pointer alive, not the
    // hub, which is enough because everything runs on one thread.
    store_.setDelivery([weak = std::weak_ptr<RoomHub*>(self_)](const std::string& room, const std::string& text) {
        if (auto self = weak.lock()) (*self)->deliver(room, text);
    });
    store_.setLost([weak = std::weak_ptr<RoomHub*>(self_)] {
        if (auto self = weak.lock()) (*self)->closeAll(unavailableClose, "unavailable");
    });
}

RoomHub::~RoomHub() {
    store_.setDelivery(nullptr);
    store_.setLost(nullptr);
}

// The scheme must match exactly, case and single space included: "Bearer abc" gives "abc", while
// "bearer abc" and "Bearer " give nothing. The result is a view into the argument and must not
// outlive it.
std::optional<std::string_view> RoomHub::bearer(std::string_view authorization) {
    constexpr std::string_view scheme = "Bearer ";
    if (!authorization.starts_with(scheme)) return std::nullopt;
    const auto ticket = authorization.substr(scheme.size());
    if (ticket.empty()) return std::nullopt;
    return ticket;
}

std::size_t RoomHub::longestFrame() const {
    // The sizes are unsigned, so a limit at or below the stamp's room has to give 0 rather than
    // wrap to a huge length. A limit of 1000 leaves 980 for the frame.
    return limits_.messageBytes > stampRoom ? limits_.messageBytes - stampRoom : 0;
}

TicketBook::Scope RoomHub::scopeOf(Path path) {
    return path == Path::pasture ? TicketBook::Scope::room : TicketBook::Scope::accountPair;
}

std::size_t RoomHub::sockets(const std::string& room) const {
    const auto found = rooms_.find(room);
    return found == rooms_.end() ? 0 : found->second.size();
}

// Counts seats and holds together, leaving out those the asking ticket would replace. With account
// pair seats for tickets A and B, an upgrade with A counts 1, so it still passes a limit of 2; one
// with C counts 2 and is refused.
std::size_t RoomHub::occupied(const std::string& room, Path path, std::string_view ticket) const {
    // The seat a "/v3" ticket already holds is the one it takes over.
    const auto takenOver = [&](Path held, const std::string& heldTicket) {
        return path == Path::accountPair && held == Path::accountPair && heldTicket == ticket;
    };
    std::size_t count = 0;
    if (const auto found = rooms_.find(room); found != rooms_.end()) {
        for (const RoomMember* key : found->second) {
            // Every key in rooms_ has an entry in seats_; at() would throw if the two came apart.
            const Seat& seat = seats_.at(key);
            count += !takenOver(seat.path, seat.ticket);
        }
    }
    for (const auto& [id, hold] : holds_) count += hold.room == room && !takenOver(hold.path, hold.ticket);
    return count;
}

// An id of 0 marks a pass that holds nothing. Clearing it here makes a second call harmless, such
// as the destructor's after join has already released the pass.
void RoomHub::Pass::release() {
    if (id_ == 0) return;
    if (auto hub = hub_.lock()) (*hub)->release(id_);
    id_ = 0;
}

void RoomHub::release(std::uint64_t id) {
    const auto hold = holds_.find(id);
    if (hold == holds_.end()) return;
    // An address whose count falls to 0 is erased, so the map does not grow with every address
    // ever seen.
    if (auto held = addresses_.find(hold->second.address); held != addresses_.end() && --held->second == 0) {
        addresses_.erase(held);
    }
    holds_.erase(hold);
}

void RoomHub::admit(const Upgrade& upgrade, std::function<void(int, Pass)> done) {
    const std::string address = ClientAddress::bucket(upgrade.address);
    const auto ticket = bearer(upgrade.authorization);
    const bool opens = TicketBook::isRoom(upgrade.room) && ticket &&
                       tickets_.admits(*ticket, upgrade.room, scopeOf(upgrade.path));
    // Every attempt counts, so that a client hammering the door is slowed down either way; but refusals count apart
    // from admissions, so that a forger behind an address shared with others does not lock them out.
    store_.count((opens ? "upgrade/" : "refused/") + address, 60, 1,
                 [weak = std::weak_ptr<RoomHub*>(self_), upgrade, address, done = std::move(done)](
                     std::optional<long long> attempts) {
                     // A refusal hands back an empty pass, so there is no seat to give up later.
                     const auto refuse = [&done](int status) { done(status, Pass()); };
                     auto self = weak.lock();
                     if (!self) return refuse(503);
                     RoomHub& hub = **self;
                     if (!attempts) return refuse(503);
                     if (!TicketBook::isRoom(upgrade.room)) return refuse(403);
                     // Checked again because the counter's answer may come later than the
                     // question, and the ticket must open the room at the moment the seat is
                     // given.
                     const auto ticket = bearer(upgrade.authorization);
                     if (!ticket || !hub.tickets_.admits(*ticket, upgrade.room, scopeOf(upgrade.path))) {
                         // The count includes this attempt: with a limit of 30, the thirtieth bad
                         // ticket in a window still gets 401 and the next one 429.
                         return refuse(*attempts > hub.limits_.upgradesPerMinute ? 429 : 401);
                     }
                     if (*attempts > hub.limits_.upgradesPerMinute) return refuse(429);
                     const auto held = hub.addresses_.find(address);
                     if (held != hub.addresses_.end() && held->second >= hub.limits_.socketsPerAddress) return refuse(429);
                     if (hub.occupied(upgrade.room, upgrade.path, *ticket) >= hub.limits_.socketsPerRoom) {
                         return refuse(429);
                     }
                     if (!hub.store_.available()) return refuse(503);
                     // Incremented before use, so the first id is 1 and 0 stays free to mean an
                     // empty pass.
                     const std::uint64_t id = ++hub.lastHold_;
                     hub.holds_.emplace(id, Hold{upgrade.room, upgrade.path, std::string(*ticket), address});
                     ++hub.addresses_[address];
                     done(0, Pass(weak, id));
                 });
}

// The order matters: give back the hold, end older sockets of the same ticket, enter the seat in
// all three maps, then ask for the replay, whose callback may run at once and needs to find the
// seat.
void RoomHub::join(const std::shared_ptr<RoomMember>& member, const Upgrade& upgrade, Pass pass) {
    // The seat moves from the hold to the socket.
    pass.release();
    const RoomMember* key = member.get();
    const std::string ticket(bearer(upgrade.authorization).value_or(""));
    if (upgrade.path == Path::accountPair) {
        // One side of an account pair holds one seat: a newer socket with the same ticket is that side opening the
        // pair on another computer, and the older one is told so.
        std::vector<const RoomMember*> older;
        for (const RoomMember* other : rooms_[upgrade.room]) {
            const Seat& seat = seats_.at(other);
            if (seat.path == Path::accountPair && seat.ticket == ticket) older.push_back(other);
        }
        // Ending a member changes the room's set, so the older ones are gathered first instead of
        // being ended while the set is walked.
        for (const RoomMember* other : older) end(*other, activeElsewhere, "elsewhere");
    }
    const std::string address = ClientAddress::bucket(upgrade.address);
    seats_.emplace(key, Seat{member, upgrade.room, upgrade.path, ticket, address,
                             TokenBucket(limits_.messagesPerSecond, limits_.messageBurst, clock_.uptime()), false});
    // Looked up only now, because ending the last older member erases the room's entry and
    // unwatches it; the empty set made here then leads to a fresh watch.
    auto& room = rooms_[upgrade.room];
    if (room.empty()) store_.watch(upgrade.room);
    room.insert(key);
    ++addresses_[address];

    store_.replay(upgrade.room, [weak = std::weak_ptr<RoomHub*>(self_), key,
                                 held = std::weak_ptr<RoomMember>(member)](std::optional<std::vector<std::string>> kept) {
        auto self = weak.lock();
        auto member = held.lock();
        if (!self || !member) return;
        RoomHub& hub = **self;
        const auto seat = hub.seats_.find(key);
        // The key is only an address and may have been reused by a later socket, so the seat must
        // also belong to the same member object.
        if (seat == hub.seats_.end() || seat->second.member.lock() != member) return;
        if (!kept) return hub.end(*member, unavailableClose, "unavailable");
        for (const auto& text : *kept) member->deliver(text);
        member->deliver("ready");
        // Set after "ready", so deliver skips this member until its kept records have gone out.
        // The seat is still used here, so the deliveries above must not remove it.
        seat->second.live = true;
    });
}

void RoomHub::leave(const RoomMember& member) {
    const auto seat = seats_.find(&member);
    if (seat == seats_.end()) return;
    // Copied because erasing the seat destroys the strings that the room and address clean-up
    // still needs.
    const std::string room = seat->second.room;
    const std::string address = seat->second.address;
    seats_.erase(seat);
    if (auto found = rooms_.find(room); found != rooms_.end()) {
        found->second.erase(&member);
        if (found->second.empty()) {
            rooms_.erase(found);
            store_.unwatch(room);
        }
    }
    if (auto held = addresses_.find(address); held != addresses_.end() && --held->second == 0) addresses_.erase(held);
}

void RoomHub::end(const RoomMember& member, int code, std::string_view reason) {
    const auto seat = seats_.find(&member);
    if (seat == seats_.end()) return;
    // The member is locked before its seat goes, and the seat is removed before the close, so a
    // leave that follows from closing finds nothing and does not lower the counts twice.
    auto held = seat->second.member.lock();
    leave(member);
    if (held) held->close(code, reason);
}

// Milliseconds, a colon, then the frame: a clock at 12.3456 seconds gives "12345:" in front.
// Stamps can repeat but not fall; after 5000, a clock set back to 4000 keeps giving 5000 until it
// passes that again.
std::string RoomHub::stamped(std::string_view frame) {
    const auto now = static_cast<std::int64_t>(std::floor(clock_.now() * 1000));
    // Never backwards, so that the members' clock samples do not jump when the machine's clock is set back.
    if (now > lastStamp_) lastStamp_ = now;
    std::string text = std::to_string(lastStamp_);
    text += ':';
    text.append(frame);
    return text;
}

void RoomHub::receive(const RoomMember& member, std::string_view text) {
    const auto seat = seats_.find(&member);
    if (seat == seats_.end()) return;
    // Taken before parsing, so texts that turn out too long or invalid also use up the allowance.
    if (!seat->second.allowance.take(clock_.uptime())) return end(member, policyClose, "rate");
    const std::string room = seat->second.room;
    const RoomWord word = RoomWord::parse(text, longestFrame());
    switch (word.kind) {
    case RoomWord::Kind::ignored: return;
    case RoomWord::Kind::invalid: return end(member, policyClose, "invalid");
    case RoomWord::Kind::forward: return store_.publish(room, stamped(word.frame));
    case RoomWord::Kind::drop: return store_.drop(room, std::string(word.key));
    case RoomWord::Kind::keep: break;
    }
    // A longer wish is shortened, not refused: 7200 seconds under a longest keep of 3600 is kept
    // for 3600.
    const double seconds = std::min(static_cast<double>(word.seconds), limits_.longestKeep);
    std::string record = stamped(word.frame);
    store_.keep(room, std::string(word.key), record, seconds,
                [weak = std::weak_ptr<RoomHub*>(self_), key = &member, held = seat->second.member](RoomStore::Kept kept) {
                    auto self = weak.lock();
                    if (!self) return;
                    RoomHub& hub = **self;
                    const auto member = held.lock();
                    const auto seat = hub.seats_.find(key);
                    // Only while the writer still holds its seat: an address can be taken by a later socket.
                    const bool seated = member && seat != hub.seats_.end() && seat->second.member.lock() == member;
                    switch (kept) {
                    case RoomStore::Kept::kept: return; // the store has published it
                    case RoomStore::Kept::full:
                        if (seated) hub.end(*key, policyClose, "invalid");
                        return;
                    case RoomStore::Kept::crowded:
                        // Not "invalid", which tells a client that this relay does not keep: it comes back later.
                        if (seated) hub.end(*key, tryAgainClose, "full");
                        return;
                    case RoomStore::Kept::unavailable:
                        if (seated) hub.end(*key, unavailableClose, "unavailable");
                        return;
                    }
                });
}

void RoomHub::deliver(const std::string& room, const std::string& stamped) {
    const auto found = rooms_.find(room);
    if (found == rooms_.end()) return;
    // Strong references are gathered before anything is sent, so the sending loop does not depend
    // on rooms_ or seats_ staying unchanged.
    std::vector<std::shared_ptr<RoomMember>> members;
    for (const RoomMember* key : found->second) {
        const Seat& seat = seats_.at(key);
        if (!seat.live) continue;
        if (auto member = seat.member.lock()) members.push_back(std::move(member));
    }
    // One copy of the text serves the whole room, however many members it has.
    const auto text = std::make_shared<const std::string>(stamped);
    for (const auto& member : members) member->deliverShared(text);
}

void RoomHub::pong() {
    std::vector<std::shared_ptr<RoomMember>> members;
    for (const auto& [key, seat] : seats_) {
        // Pasture members get no "pong", and a joining member gets none before its "ready".
        if (seat.path != Path::accountPair || !seat.live) continue;
        if (auto member = seat.member.lock()) members.push_back(std::move(member));
    }
    for (const auto& member : members) member->deliver("pong");
}

void RoomHub::accessChanged(const std::string& room) {
    const auto found = rooms_.find(room);
    if (found == rooms_.end()) return;
    std::vector<std::shared_ptr<RoomMember>> members;
    for (const RoomMember* key : found->second) {
        const Seat& seat = seats_.at(key);
        if (seat.path != Path::accountPair || !seat.live) continue;
        if (auto member = seat.member.lock()) members.push_back(std::move(member));
    }
    for (const auto& member : members) member->deliver("access");
}

void RoomHub::closeAll(int code, std::string_view reason) {
    // The keys are copied first because end erases from seats_, which would invalidate the
    // iterator of a loop over the map itself.
    std::vector<const RoomMember*> keys;
    for (const auto& [key, seat] : seats_) keys.push_back(key);
    for (const RoomMember* key : keys) end(*key, code, reason);
}

} // namespace fernlow::relay
