/*
 * Fits a thread by repeated trial: a copy is encoded and measured, loses its oldest touch or
 * receipt, and is encoded again, so the limit is tested against the real record and not an
 * estimate. The caller's wire form stays untouched, and the bytes returned are the encoding of the
 * wire returned with them.
 */
#include "Circle/Relay/ThreadFitting.h"

#include "Circle/Records/RecordJson.h"

#include <algorithm>

namespace fernlow::circle {

namespace {

// A touch without a readable "l" is dated by "a", and one with neither counts as time 0.
std::int64_t touchLast(const nlohmann::json& touch) {
    if (auto last = RecordJson::integer(touch, "l")) return *last;
    return RecordJson::integer(touch, "a").value_or(0);
}

} // namespace

std::optional<ThreadFitting::Fitted> ThreadFitting::fit(const ThreadWire& wire, std::size_t limit,
                                                        const Encode& encode) {
    ThreadWire copy = wire;
    for (int removals = 0;;) {
        auto encoded = encode(copy);
        if (!encoded) return std::nullopt;
        if (encoded->size() <= limit) return Fitted{std::move(copy), std::move(*encoded)};

        auto& touches = copy["t"];
        auto& receipts = copy["k"];
        const auto oldestTouch = std::min_element(touches.begin(), touches.end(), [](const auto& a, const auto& b) {
            return touchLast(a) < touchLast(b);
        });
        const auto oldestReceipt = std::min_element(receipts.begin(), receipts.end(), [](const auto& a, const auto& b) {
            return RecordJson::integer(a, "a").value_or(0) < RecordJson::integer(b, "a").value_or(0);
        });
        const bool hasTouch = oldestTouch != touches.end();
        const bool hasReceipt = oldestReceipt != receipts.end();
        if (!hasTouch && !hasReceipt) return std::nullopt;
        // Beside a touch last tapped at 50, a receipt of 40 goes first, but one of 50 outlasts the
        // touch.
        if (hasTouch && (!hasReceipt || RecordJson::integer(*oldestReceipt, "a").value_or(0) >= touchLast(*oldestTouch))) {
            // The id is copied because the list holding it is replaced below; touches sharing it
            // leave together as one removal.
            const nlohmann::json id = (*oldestTouch)["i"];
            nlohmann::json kept = nlohmann::json::array();
            for (const auto& touch : touches) {
                if (touch["i"] != id) kept.push_back(touch);
            }
            touches = std::move(kept);
        } else {
            receipts.erase(oldestReceipt);
        }
        if (++removals == mostRemovals) return std::nullopt;
    }
}

} // namespace fernlow::circle
