// The touch ledger as the user defaults keep it. What loads is saved back as the same ledger; what does not load
// leaves the ledger empty.
#include "Circle/Touch/TouchLedger.h"
#include "Platform/ManualClock.h"
#include "Platform/MemoryDefaults.h"
#include "fuzz/FuzzCheck.h"

#include <map>

using namespace fernlow;
using circle::TouchLedger;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::ManualClock clock(1.7e9, 1000);
    platform::MemoryDefaults defaults;
    defaults.set("touch.v1.room", platform::DefaultsValue(platform::Data(data, data + size)));

    TouchLedger first("daisy", "room", defaults, true, clock);
    for (const auto& [id, out] : first.outgoing()) FUZZ_CHECK(out.touch.from == "daisy" && out.touch.id == id);
    for (const auto& [id, in] : first.incoming()) FUZZ_CHECK(in.touch.to == "daisy" && in.touch.id == id);
    (void)first.pending();
    (void)first.unopened(std::nullopt);
    (void)first.thread("iris").wire();

    // However much was stored, what a ledger keeps is bounded.
    FUZZ_CHECK(first.outgoing().size() <= TouchLedger::keptInAll);
    FUZZ_CHECK(first.incoming().size() <= TouchLedger::keptInAll);
    std::map<std::string, std::size_t> from, to;
    for (const auto& [id, in] : first.incoming()) FUZZ_CHECK(++from[in.touch.from] <= TouchLedger::keptFromFriend);
    for (const auto& [id, out] : first.outgoing()) FUZZ_CHECK(++to[out.touch.to] <= TouchLedger::keptForFriend);

    // A tap saves; a ledger loaded from what was saved holds the same touches.
    (void)first.tap("iris", clock.now());
    first.flush();
    TouchLedger second("daisy", "room", defaults, true, clock);
    FUZZ_CHECK(second.outgoing() == first.outgoing());
    FUZZ_CHECK(second.incoming() == first.incoming());
    return 0;
}
