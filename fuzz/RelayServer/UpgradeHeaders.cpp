// A room socket's upgrade as the relay decides it: the "Authorization" and "X-Meadow" headers and the client's
// address, one per line of the input; the first byte picks the path and whether the ticket is a real one for the
// room named. Only a ticket issued for that room and path opens it.
#include "Platform/ManualClock.h"
#include "RelayServer/ClientAddress.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RoomHub.h"
#include "RelayServer/TicketBook.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/RelayServer/RelayFakes.h"

#include <memory>

using namespace fernlow;
using namespace fernlow::relay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto parts = fuzz::lines(fuzz::text(data + 1, size - 1));
    const std::string_view authorization = parts.size() > 0 ? parts[0] : std::string_view();
    const std::string room(parts.size() > 1 ? parts[1] : std::string_view());
    const std::string address(parts.size() > 2 ? parts[2] : std::string_view("192.0.2.1"));

    platform::ManualClock clock(1'700'000'000, 10);
    const RelayLimits limits;
    MemoryRoomStore store(limits, clock);
    const TicketBook tickets(std::vector<std::uint8_t>(32, 9));
    RoomHub hub(store, tickets, limits, clock);

    const auto path = (data[0] & 1) ? RoomHub::Path::accountPair : RoomHub::Path::pasture;
    const auto scope = path == RoomHub::Path::pasture ? TicketBook::Scope::room : TicketBook::Scope::accountPair;
    RoomHub::Upgrade upgrade{path, std::string(authorization), room, address};
    if (data[0] & 2) upgrade.authorization = "Bearer " + tickets.issue(room, scope) + std::string(authorization);

    (void)ClientAddress::bucket(address);
    const auto ticket = RoomHub::bearer(upgrade.authorization);
    std::optional<int> status;
    RoomHub::Pass seat;
    hub.admit(upgrade, [&](int s, RoomHub::Pass pass) {
        status = s;
        seat = std::move(pass);
    });
    FUZZ_CHECK(status.has_value());
    FUZZ_CHECK(*status == 0 || *status == 401 || *status == 403 || *status == 429 || *status == 503);
    if (*status == 0) {
        FUZZ_CHECK(ticket.has_value());
        FUZZ_CHECK(tickets.admits(*ticket, room, scope));
        FUZZ_CHECK(TicketBook::isRoom(room));
        auto member = std::make_shared<fuzz::RecordingMember>();
        hub.join(member, upgrade, std::move(seat));
        FUZZ_CHECK(!member->texts.empty() && member->texts.back() == "ready");
        hub.leave(*member);
    }
    return 0;
}
