// POST "/pair" bodies, one per line of the input, answered in order by one pairing desk (so that a claim may follow
// a create). Every answer is a status the clients know with a JSON object; a ticket goes out only for the room the
// secret derives.
#include "Wire/PlayWire.h"
#include "Platform/ManualClock.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/PairingDesk.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/TicketBook.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/RelayServer/RelayFakes.h"

using namespace fernlow;
using namespace fernlow::relay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ManualClock clock(1'700'000'000, 10);
    const RelayLimits limits;
    MemoryRoomStore store(limits, clock);
    const TicketBook tickets(std::vector<std::uint8_t>(32, 5));
    PairingDesk desk(store, tickets, limits);

    for (const auto body : fuzz::lines(fuzz::text(data, size))) {
        std::optional<PairingDesk::Answer> answer;
        desk.answer("198.51.100.4", body, [&](PairingDesk::Answer a) { answer = std::move(a); });
        FUZZ_CHECK(answer.has_value());
        const int status = answer->status;
        FUZZ_CHECK(status == 200 || status == 400 || status == 404 || status == 409 || status == 429 ||
                   status == 503);
        const auto reply = fuzz::json(answer->body);
        FUZZ_CHECK(reply.has_value() && reply->is_object());
        if (status == 200) {
            const auto secret = reply->find("secret");
            const auto access = reply->find("access");
            FUZZ_CHECK(secret != reply->end() && secret->is_string());
            FUZZ_CHECK(access != reply->end() && access->is_string());
            const std::string text = secret->get<std::string>();
            const std::string ticket = access->get<std::string>();
            FUZZ_CHECK(tickets.admits(ticket, circle::PlayWire("duo/" + text).room()) ||
                       tickets.admits(ticket, circle::PlayWire("circle/" + text).room()));
        }
        clock.advance(1);
    }
    return 0;
}
