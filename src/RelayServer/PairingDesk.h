#pragma once

#include "RelayServer/RelayConfig.h"
#include "RelayServer/RoomStore.h"
#include "RelayServer/TicketBook.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace fernlow::relay {

// The pairing service behind POST "/pair": "create" registers a six-digit code for a secret and its room and
// answers a ticket for that room (409 when the code is taken); "claim" hands a live code's secret and a ticket for
// its room to the one claimer that comes first (404 for a code that is unknown, used or expired). Codes live
// RelayLimits::codeSeconds and are single-use.
//
// A ticket is handed out only to whoever shows the room's secret: the room must be the one the secret derives, so
// a room id seen on the wire gets nobody into it. Registrations and claims are counted per client address (429
// over the limit); failed claims are counted apart, so that nobody can walk the six digits.
class PairingDesk {
public:
    struct Answer {
        int status = 200;
        std::string body; // a JSON object
    };

    PairingDesk(RoomStore& store, const TicketBook& tickets, const RelayLimits& limits);
    ~PairingDesk();
    PairingDesk(const PairingDesk&) = delete;
    PairingDesk& operator=(const PairingDesk&) = delete;

    void answer(const std::string& address, std::string_view body, std::function<void(Answer)> done);

    // A reloaded configuration's limits, for the requests that come from now on.
    void setLimits(const RelayLimits& limits) { limits_ = limits; }

    // The rooms a secret opens: its pasture room ("circle/") and its pair room ("duo/").
    static bool opens(std::string_view secretText, std::string_view room);

private:
    void create(const std::string& address, std::string code, std::string secret, std::string room,
                std::function<void(Answer)> done);
    void claim(const std::string& address, std::string code, std::function<void(Answer)> done);

    RoomStore& store_;
    const TicketBook& tickets_;
    RelayLimits limits_;
    std::shared_ptr<PairingDesk*> self_;
};

} // namespace fernlow::relay
