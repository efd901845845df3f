#pragma once

#include "Platform/Clock.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RoomMember.h"
#include "RelayServer/RoomStore.h"
#include "RelayServer/TicketBook.h"
#include "RelayServer/TokenBucket.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace fernlow::relay {

// The rooms of one relay process: who may open a socket into which room, what a member's texts do there (forward
// with the relay's stamp, keep, drop), and the limits on each socket. It knows nothing of sockets: the server hands
// it members, the texts they write, and their departure, all on the hub's one thread (whatever threads carry the
// sockets themselves).
//
// A joining member first receives the room's kept records (oldest write first), then "ready", then the room's live
// traffic from that moment on; so a client has heard everything kept before it is told it is in.
class RoomHub {
public:
    // "/v2" pasture rooms, and "/v3" account pairs.
    enum class Path { pasture, accountPair };

    struct Upgrade {
        Path path = Path::pasture;
        std::string authorization; // the "Authorization" header as sent
        std::string room;          // the "X-Meadow" header
        std::string address;       // the client's IP address
    };

    // The close codes the clients read: limits and refusals (with the reason "rate" or "invalid"), the store
    // gone (reason "unavailable"), a reader too slow to keep up, and an account pair opened on another computer.
    static constexpr int policyClose = 1008;
    static constexpr int unavailableClose = 1011;
    static constexpr int tryAgainClose = 1013;
    static constexpr int activeElsewhere = 4001;

    // The seat an admitted upgrade holds while its handshake runs, counted against the room's and the address's
    // limits from admission on (so that upgrades at once cannot all pass a limit that only counts joined
    // sockets), and given back when it is dropped without joining.
    class Pass {
    public:
        Pass() = default;
        Pass(Pass&& other) noexcept : hub_(std::move(other.hub_)), id_(std::exchange(other.id_, 0)) {}
        Pass& operator=(Pass&& other) noexcept {
            if (this != &other) {
                release();
                hub_ = std::move(other.hub_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        ~Pass() { release(); }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        friend class RoomHub;
        Pass(std::weak_ptr<RoomHub*> hub, std::uint64_t id) : hub_(std::move(hub)), id_(id) {}
        void release();
        std::weak_ptr<RoomHub*> hub_;
        std::uint64_t id_ = 0;
    };

    RoomHub(RoomStore& store, const TicketBook& tickets, const RelayLimits& limits, const platform::Clock& clock);
    ~RoomHub();
    RoomHub(const RoomHub&) = delete;
    RoomHub& operator=(const RoomHub&) = delete;

    // Decides an upgrade: 0 admits it, with the pass holding its seat; otherwise the HTTP status to refuse it with:
    // 403 without a room id, 401 for a ticket that does not open the room, 429 over a limit, 503 while the store
    // is unavailable.
    void admit(const Upgrade& upgrade, std::function<void(int status, Pass pass)> done);
    // Takes an admitted socket into the seat its pass holds.
    void join(const std::shared_ptr<RoomMember>& member, const Upgrade& upgrade, Pass pass);
    // The socket is gone (closed by either side); nothing more reaches it.
    void leave(const RoomMember& member);
    // One text the member wrote.
    void receive(const RoomMember& member, std::string_view text);

    // The account relay's words: the keep-alive to every "/v3" socket, and a changed access to a pair's room.
    void pong();
    void accessChanged(const std::string& room);
    // Every socket, e.g. when the service stops.
    void closeAll(int code, std::string_view reason);

    // A reloaded configuration's limits: upgrades, messages and keeping are held to them from now on; a joined
    // socket keeps the allowance it was given.
    void setLimits(const RelayLimits& limits) { limits_ = limits; }

    std::size_t sockets(const std::string& room) const;
    std::size_t sockets() const { return seats_.size(); }
    std::size_t rooms() const { return rooms_.size(); }

    // The ticket of an "Authorization: Bearer <ticket>" header.
    static std::optional<std::string_view> bearer(std::string_view authorization);
    // Texts members write longer than this are not forwarded: with the stamp in front, a member could not read them.
    std::size_t longestFrame() const;

private:
    struct Seat {
        std::weak_ptr<RoomMember> member;
        std::string room;
        Path path = Path::pasture;
        std::string ticket;
        std::string address;
        TokenBucket allowance;
        bool live = false; // replay and "ready" delivered; receives the room's traffic
    };

    // An admitted upgrade's seat, until its socket joins.
    struct Hold {
        std::string room;
        Path path = Path::pasture;
        std::string ticket;
        std::string address;
    };

    std::size_t occupied(const std::string& room, Path path, std::string_view ticket) const;
    void release(std::uint64_t hold);
    void deliver(const std::string& room, const std::string& stamped);
    void end(const RoomMember& member, int code, std::string_view reason);
    std::string stamped(std::string_view frame);
    static TicketBook::Scope scopeOf(Path path);

    RoomStore& store_;
    const TicketBook& tickets_;
    RelayLimits limits_;
    const platform::Clock& clock_;
    std::map<const RoomMember*, Seat> seats_;
    std::map<std::string, std::set<const RoomMember*>> rooms_; // every seat, live or joining
    std::map<std::uint64_t, Hold> holds_;
    std::uint64_t lastHold_ = 0;
    std::map<std::string, std::size_t> addresses_; // seats and holds
    std::int64_t lastStamp_ = 0;
    std::shared_ptr<RoomHub*> self_;
};

} // namespace fernlow::relay
