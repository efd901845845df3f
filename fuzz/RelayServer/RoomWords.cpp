// What members write to their relay room: frames to forward, "keep:" and "drop:" lines. Each line of the input is
// one text the first of two members in a room writes. Whatever it writes, the other member receives only texts it
// can read (stamped, within the message size), the writer is closed only with the relay's codes, and nothing
// reaches a closed socket.
#include "Platform/ManualClock.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RoomHub.h"
#include "RelayServer/RoomWord.h"
#include "RelayServer/TicketBook.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/RelayServer/RelayFakes.h"

#include <charconv>
#include <memory>

using namespace fernlow;
using namespace fernlow::relay;

namespace {

void word(std::string_view text, std::size_t longest) {
    const RoomWord word = RoomWord::parse(text, longest);
    const auto inside = [&](std::string_view part) {
        return part.empty() || (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
    };
    FUZZ_CHECK(inside(word.key) && inside(word.frame));
    switch (word.kind) {
    case RoomWord::Kind::forward:
        FUZZ_CHECK(!word.frame.empty() || text.empty());
        FUZZ_CHECK(word.frame.size() <= longest);
        break;
    case RoomWord::Kind::keep:
        FUZZ_CHECK(RoomWord::isKey(word.key));
        FUZZ_CHECK(word.seconds >= 1);
        FUZZ_CHECK(!word.frame.empty() && word.frame.size() <= longest);
        break;
    case RoomWord::Kind::drop: FUZZ_CHECK(RoomWord::isKey(word.key)); break;
    case RoomWord::Kind::invalid:
    case RoomWord::Kind::ignored: break;
    }
}

bool stampedWithin(const std::string& text, std::size_t messageBytes) {
    if (text == "ready" || text == "access" || text == "pong") return true;
    if (text.size() > messageBytes) return false;
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ManualClock clock(1'700'000'000.25, 10);
    RelayLimits limits;
    limits.messageBytes = 300;
    limits.keptPerRoom = 4;
    limits.keptBytesPerRoom = 4096;
    MemoryRoomStore store(limits, clock);
    const TicketBook tickets(std::vector<std::uint8_t>(32, 3));
    RoomHub hub(store, tickets, limits, clock);

    const std::string room(64, 'a');
    const RoomHub::Upgrade upgrade{RoomHub::Path::pasture, "Bearer " + tickets.issue(room), room, "192.0.2.1"};
    auto join = [&] {
        auto member = std::make_shared<fuzz::RecordingMember>();
        std::optional<int> status;
        RoomHub::Pass seat;
        hub.admit(upgrade, [&](int s, RoomHub::Pass pass) {
            status = s;
            seat = std::move(pass);
        });
        FUZZ_CHECK(status == 0);
        hub.join(member, upgrade, std::move(seat));
        return member;
    };
    auto writer = join();
    auto reader = join();

    for (const auto line : fuzz::lines(fuzz::text(data, size))) {
        word(line, hub.longestFrame());
        if (!writer->closed) hub.receive(*writer, line);
        clock.advance(0.05);
    }
    // A member joining now hears what was kept, then "ready".
    auto late = join();
    FUZZ_CHECK(!late->texts.empty() && late->texts.back() == "ready");
    for (const auto& member : {writer, reader, late}) {
        FUZZ_CHECK(!member->deliveredAfterClose);
        for (const auto& text : member->texts) FUZZ_CHECK(stampedWithin(text, limits.messageBytes));
        if (member->closed) {
            const int code = member->closed->first;
            FUZZ_CHECK(code == RoomHub::policyClose || code == RoomHub::unavailableClose ||
                       code == RoomHub::tryAgainClose || code == RoomHub::activeElsewhere);
        }
    }
    FUZZ_CHECK(!reader->closed);
    FUZZ_CHECK(store.keptBytes() <= limits.keptBytesPerRoom);
    hub.leave(*writer);
    hub.leave(*reader);
    hub.leave(*late);
    return 0;
}
