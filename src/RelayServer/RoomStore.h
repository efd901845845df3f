#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::relay {

struct RelayLimits;

// Where the service keeps what outlives one socket: the rooms' fan-out, their kept records, the pairing codes and
// the rate counters. Every operation completes through its callback on the server's thread, at once or later, so
// that a store shared by several relay processes (over the network) fits the same interface as the one in memory.
// A store that cannot answer says "unavailable", and the service tells its clients so instead of losing records.
class RoomStore {
public:
    // A six-digit code's registration: the secret it hands out and the room the secret opens.
    struct PairCode {
        std::string secret;
        std::string room;
    };

    // full: over the room's own bounds; crowded: the relay holds all it may keep, so the record waits for others
    // to expire (a room within its share of the keeping gets the last part of it).
    enum class Kept { kept, full, crowded, unavailable };
    enum class Registered { registered, taken, unavailable };
    struct Claim {
        enum class Outcome { claimed, unknown, unavailable };
        Outcome outcome = Outcome::unknown;
        PairCode code;
    };

    // Receives every text published to a room this process watches, from this process or another.
    using Delivery = std::function<void(const std::string& room, const std::string& stamped)>;

    virtual ~RoomStore() = default;

    virtual std::string label() const = 0;
    virtual bool available() const = 0;

    // Fan-out. A room is watched while this process has members in it.
    virtual void setDelivery(Delivery delivery) = 0;
    // Called when the store loses the fan-out it had (the room's traffic may have gone past this process); the
    // hub then closes its sockets, whose clients come back and hear the kept records again.
    virtual void setLost(std::function<void()> lost) { (void)lost; }
    virtual void watch(const std::string& room) = 0;
    virtual void unwatch(const std::string& room) = 0;
    virtual void publish(const std::string& room, const std::string& stamped) = 0;

    // Kept records: stamped texts under a key for a number of seconds, a newer one replacing the older; a record
    // that is kept is also published to the room, in the same step. The room's records are replayed in the order
    // they were last written, oldest first; none (absent) when unavailable.
    virtual void keep(const std::string& room, const std::string& key, const std::string& stamped, double seconds,
                      std::function<void(Kept)> done) = 0;
    virtual void drop(const std::string& room, const std::string& key) = 0;
    virtual void replay(const std::string& room,
                        std::function<void(std::optional<std::vector<std::string>>)> done) = 0;

    // Pairing codes: registered for a lifetime unless taken, claimed at most once (the claim removes the code).
    virtual void registerCode(const std::string& code, PairCode entry, double seconds,
                              std::function<void(Registered)> done) = 0;
    virtual void claimCode(const std::string& code, std::function<void(Claim)> done) = 0;

    // Adds to the named counter of the window of that many seconds holding now (0 only reads it), and answers the
    // window's count so far (absent when unavailable).
    virtual void count(const std::string& name, double window, int add,
                       std::function<void(std::optional<long long>)> done) = 0;

    // Housekeeping the server runs every few seconds: a store whose entries do not expire by themselves drops the
    // expired ones here.
    virtual void tidy() {}
    // A reloaded configuration's bounds on keeping, for the records written from now on.
    virtual void setLimits(const RelayLimits& limits) { (void)limits; }
};

} // namespace fernlow::relay
