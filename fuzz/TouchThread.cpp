// A touch thread in its compact wire form, as a pasture store or a relay record carries it.
#include "Circle/Touch/TouchThread.h"
#include "fuzz/FuzzCheck.h"

using namespace fernlow;
using circle::TouchThread;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::json(fuzz::text(data, size));
    if (!json) return 0;

    const auto wire = TouchThread::Wire::fromJson(*json);
    if (wire) {
        const auto written = fuzz::throughText(wire.value().toJson());
        if (written) {
            const auto again = TouchThread::Wire::fromJson(*written);
            FUZZ_CHECK(again.ok());
            FUZZ_CHECK(again.value() == wire.value());
        }
    }

    const auto thread = TouchThread::fromWireJson(*json);
    if (!thread) return 0;
    FUZZ_CHECK(wire.ok());
    FUZZ_CHECK(thread->from != thread->to);
    FUZZ_CHECK(!thread->from.empty() && thread->from.size() <= TouchThread::maxMemberBytes);
    FUZZ_CHECK(!thread->to.empty() && thread->to.size() <= TouchThread::maxMemberBytes);
    FUZZ_CHECK(thread->touches.size() <= TouchThread::maxTouches);
    FUZZ_CHECK(thread->receipts.size() <= TouchThread::maxReceipts);
    // What a member read it writes on sorted oldest first, whatever order the peer sent; reading that again and
    // writing it once more changes nothing.
    const TouchThread::Wire written = thread->wire();
    const auto again = TouchThread::fromWire(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->touches.size() == thread->touches.size());
    FUZZ_CHECK(again->receipts == thread->receipts);
    FUZZ_CHECK(again->wire() == written);
    const auto throughJson = TouchThread::fromWireJson(thread->wireJson());
    FUZZ_CHECK(throughJson.has_value());
    FUZZ_CHECK(*throughJson == *again);
    return 0;
}
