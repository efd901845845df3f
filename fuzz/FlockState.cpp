// The shared flock's binary state, as a peer sends it over the live link and as the user defaults keep it, and the
// flock room's pulses, and the room taking either as a record from the link. The input is one state, or two (the
// first two bytes give the first one's length), or a pulse's JSON.
#include "Records/FlockRoom.h"
#include "Records/FlockState.h"
#include "Platform/ManualClock.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "SceneBase/Theme.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>

using namespace fernlow;
using circle::FlockRoom;
using circle::FlockState;

namespace {

// A state as it must be to be sent: its bytes within the limit and reading back to the same state.
void sendable(const FlockState& state) {
    const auto bytes = state.bytes();
    FUZZ_CHECK(bytes.size() <= FlockState::maxBytes);
    const auto again = FlockState::parse(bytes);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == state);
}

// The whole input as a record a peer posted, offered to an online room that already holds a flock.
void room(std::span<const std::uint8_t> record) {
    platform::ManualRunLoop loop(1.7e9);
    platform::MemoryDefaults defaults;
    const platform::ManualClock clock(1.7e9, 100);
    FlockRoom room("room", &defaults, 7, clock, &loop);
    std::size_t sent = 0;
    room.send = [&sent](std::span<const std::uint8_t>, bool) {
        ++sent;
        return true;
    };
    room.ready(scene::Theme::standard());
    (void)room.add({1.25f, -6.5f});
    room.edit(3, circle::CircleMember::Mood::happy, false);
    loop.runPending();
    const FlockState before = room.state();

    const bool taken = room.receive(record, 1.7e9);
    static constexpr std::uint8_t stateMagic[] = {'F', 'L', 1};
    const bool isState = record.size() >= 3 && std::equal(stateMagic, stateMagic + 3, record.begin());
    if (!taken || (isState && !FlockState::parse(record))) FUZZ_CHECK(room.state() == before);
    sendable(room.state());
    FUZZ_CHECK(room.pulses().size() <= FlockRoom::maxPulses);
    loop.advance(120);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> whole(data, size);

    const auto single = FlockState::parse(whole);
    if (single) {
        sendable(*single);
        FlockState merged = *single;
        merged.merge(*single);
        FUZZ_CHECK(merged == *single);
    }

    if (size >= 2) {
        const std::size_t first = std::min<std::size_t>(size - 2, (std::size_t(data[0]) << 8) | data[1]);
        const auto a = FlockState::parse(whole.subspan(2, first));
        const auto b = FlockState::parse(whole.subspan(2 + first));
        if (a && b) {
            FlockState merged = *a;
            merged.merge(*b);
            sendable(merged);
            // Merging again what was merged in changes nothing.
            FlockState twice = merged;
            twice.merge(*b);
            FUZZ_CHECK(twice == merged);
        }
    }

    room(whole);
    if (size > 3) {
        // A pulse record: its magic, then the JSON.
        std::vector<std::uint8_t> pulseRecord{'F', 'P', 1};
        pulseRecord.insert(pulseRecord.end(), data, data + size);
        room(pulseRecord);
    }

    const auto json = fuzz::json(fuzz::text(data, size));
    if (!json) return 0;
    const auto pulse = FlockRoom::Pulse::fromJson(*json);
    if (!pulse) return 0;
    const auto written = fuzz::throughText(pulse.value().toJson());
    if (!written) return 0;
    const auto again = FlockRoom::Pulse::fromJson(*written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value() == pulse.value());
    return 0;
}
