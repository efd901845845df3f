/*
 * Carries a thread between its working form, its compact wire form and JSON, and trims one to a
 * byte limit. Outgoing threads go through wire() and then toJson(); incoming ones go through
 * Wire::fromJson(), which checks only the shape of the JSON, and then fromWire(), which checks
 * lengths, counts and ranges. A wrong shape anywhere rejects the whole thread, while an entry that
 * merely breaks a limit is left out alone. fitting() works on a copy and leaves the trimmed
 * thread's owner unchanged.
 */
#include "Circle/Touch/TouchThread.h"

#include "Records/RecordJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fernlow::circle {

namespace {

// Whole seconds, halves away from zero; times that no clock can show are held at the ends of the range.
std::int64_t wholeSeconds(double seconds) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it. The
    // limit lies just under 2^63 (about 9.223e18) for the same reason: a double beyond the range
    // of int64 must not be cast.
    if (std::isnan(seconds)) return 0;
    constexpr double limit = 9.2e18;
    if (seconds >= limit) return static_cast<std::int64_t>(limit);
    if (seconds <= -limit) return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(std::round(seconds));
}

// Counts bytes, not characters: 24 ASCII letters fit, 24 two-byte letters (48 bytes) do not.
bool idFits(const std::string& id) { return !id.empty() && id.size() <= TouchThread::maxIdBytes; }

// An absent key and a wrong kind of value both give none; only the latter sets bad. The flag is
// never cleared here, so several calls can share it.
std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, const char* key, bool& bad) {
    if (RecordJson::absent(object, key)) return std::nullopt;
    const auto value = RecordJson::integer(object, key);
    if (!value) bad = true;
    return value;
}

} // namespace

nlohmann::json TouchThread::Wire::toJson() const {
    // Stays an empty array when there are no touches, as does the receipts' array, because
    // fromJson() requires both keys.
    nlohmann::json touches = nlohmann::json::array();
    for (const WireTouch& touch : t) {
        nlohmann::json item = {{"i", touch.i}, {"a", touch.a}};
        if (touch.l) item["l"] = *touch.l;
        if (touch.n) item["n"] = *touch.n;
        if (touch.r) item["r"] = *touch.r;
        touches.push_back(std::move(item));
    }
    nlohmann::json receipts = nlohmann::json::array();
    for (const WireReceipt& receipt : k) receipts.push_back({{"i", receipt.i}, {"s", receipt.s}, {"a", receipt.a}});
    return {{"v", v}, {"f", f}, {"o", o}, {"t", std::move(touches)}, {"k", std::move(receipts)}};
}

platform::Result<TouchThread::Wire> TouchThread::Wire::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return platform::Error("a touch thread is not a JSON object");
    const auto v = RecordJson::integer(json, "v");
    const auto f = RecordJson::text(json, "f");
    const auto o = RecordJson::text(json, "o");
    const auto t = json.find("t");
    const auto k = json.find("k");
    // The end() tests must come before the dereferences they guard.
    if (!v || !f || !o || t == json.end() || !t->is_array() || k == json.end() || !k->is_array()) {
        return platform::Error("a touch thread lacks its version, members, touches or receipts");
    }
    Wire wire{*v, *f, *o, {}, {}};
    for (const auto& item : *t) {
        if (!item.is_object()) return platform::Error("a touch thread's touch is not a JSON object");
        const auto i = RecordJson::text(item, "i");
        const auto a = RecordJson::integer(item, "a");
        // Gathers the faults of all five keys, so that i and a are dereferenced only after the
        // single test below.
        bool bad = !i || !a;
        WireTouch touch;
        touch.l = optionalInteger(item, "l", bad);
        touch.n = optionalInteger(item, "n", bad);
        if (!RecordJson::absent(item, "r")) {
            touch.r = RecordJson::text(item, "r");
            if (!touch.r) bad = true;
        }
        if (bad) return platform::Error("a touch thread's touch lacks its id or time, or holds a wrong kind of value");
        touch.i = *i;
        touch.a = *a;
        wire.t.push_back(std::move(touch));
    }
    for (const auto& item : *k) {
        if (!item.is_object()) return platform::Error("a touch thread's receipt is not a JSON object");
        const auto i = RecordJson::text(item, "i");
        const auto s = RecordJson::integer(item, "s");
        const auto a = RecordJson::integer(item, "a");
        if (!i || !s || !a) return platform::Error("a touch thread's receipt lacks its id, state or time");
        wire.k.push_back({*i, *s, *a});
    }
    return wire;
}

TouchThread::Wire TouchThread::wire() const {
    Wire out{1, from, to, {}, {}};
    std::vector<const Touch*> sorted;
    for (const Touch& touch : touches) sorted.push_back(&touch);
    // Sorts pointers to spare copying the touches; those with equal first taps keep their order in
    // the thread.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Touch* a, const Touch* b) { return a->at < b->at; });
    for (const Touch* touch : sorted) {
        WireTouch item;
        item.i = touch->id;
        item.a = wholeSeconds(touch->at);
        const std::int64_t last = wholeSeconds(touch->last);
        // Compared after rounding: taps at 100.2 and 100.4 both become 100 and "l" is left out,
        // while 100.2 and 100.6 give "a" 100 and "l" 101.
        if (last != item.a) item.l = last;
        if (touch->count != 1) item.n = touch->count;
        item.r = touch->reply;
        out.t.push_back(std::move(item));
    }
    std::vector<std::pair<const std::string*, const Receipt*>> pairs;
    for (const auto& [id, receipt] : receipts) pairs.emplace_back(&id, &receipt);
    // The pairs arrive in id order from the map, so receipts with equal times stay sorted by id.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.second->at < b.second->at; });
    for (const auto& [id, receipt] : pairs) out.k.push_back({*id, number(receipt->state), wholeSeconds(receipt->at)});
    return out;
}

std::optional<TouchThread> TouchThread::fromWire(const Wire& wire) {
    // Higher versions are read like version 1.
    if (wire.v < 1) return std::nullopt;
    if (wire.f.empty() || wire.f.size() > maxMemberBytes || wire.o.empty() || wire.o.size() > maxMemberBytes) {
        return std::nullopt;
    }
    if (wire.f == wire.o || wire.t.size() > maxTouches || wire.k.size() > maxReceipts) return std::nullopt;
    TouchThread thread{wire.f, wire.o, {}, {}};
    for (const WireTouch& item : wire.t) {
        if (!idFits(item.i)) continue;
        // Out of range drops the touch instead of clamping it: 999 is kept, 1000 is not. This also
        // keeps the cast to int below within range.
        if (item.n && (*item.n < 1 || *item.n > maxCount)) continue;
        Touch touch;
        touch.id = item.i;
        touch.from = wire.f;
        touch.to = wire.o;
        touch.at = static_cast<double>(item.a);
        touch.last = static_cast<double>(item.l ? *item.l : item.a);
        touch.count = item.n ? static_cast<int>(*item.n) : 1;
        if (item.r && idFits(*item.r)) touch.reply = item.r;
        thread.touches.push_back(std::move(touch));
    }
    for (const WireReceipt& item : wire.k) {
        // The range test must precede the dereference below, which relies on 2, 3 and 4 each
        // naming a state. When an id repeats, the last receipt wins.
        if (!idFits(item.i) || item.s < 2 || item.s > 4) continue;
        thread.receipts[item.i] = Receipt{*touchStateFromNumber(item.s), static_cast<double>(item.a)};
    }
    return thread;
}

nlohmann::json TouchThread::wireJson() const { return wire().toJson(); }

std::optional<TouchThread> TouchThread::fromWireJson(const nlohmann::json& json) {
    const auto decoded = Wire::fromJson(json);
    if (!decoded.ok()) return std::nullopt;
    return fromWire(decoded.value());
}

std::optional<TouchThread::Fitted> TouchThread::fitting(std::size_t limit, const Encode& encode) const {
    TouchThread copy = *this;
    for (int removals = 0;;) {
        auto bytes = encode(copy);
        if (!bytes) return std::nullopt;
        if (bytes->size() <= limit) return Fitted{std::move(copy), std::move(*bytes)};

        // A touch's age is that of its latest tap: one first tapped at 50 and again at 300
        // outlasts a receipt from 200.
        const Touch* oldestTouch = nullptr;
        for (const Touch& touch : copy.touches) {
            if (!oldestTouch || touch.last < oldestTouch->last) oldestTouch = &touch;
        }
        auto oldestReceipt = copy.receipts.end();
        for (auto it = copy.receipts.begin(); it != copy.receipts.end(); ++it) {
            if (oldestReceipt == copy.receipts.end() || it->second.at < oldestReceipt->second.at) oldestReceipt = it;
        }
        if (!oldestTouch && oldestReceipt == copy.receipts.end()) return std::nullopt;
        // The older item goes first, and on equal times the touch: every copy of it, since ids may repeat.
        if (oldestTouch && (oldestReceipt == copy.receipts.end() || !(oldestReceipt->second.at < oldestTouch->last))) {
            // Copied because oldestTouch points into the vector whose elements erase_if moves
            // about.
            const std::string id = oldestTouch->id;
            std::erase_if(copy.touches, [&id](const Touch& touch) { return touch.id == id; });
        } else {
            copy.receipts.erase(oldestReceipt);
        }
        // Counts passes, not entries, since one pass may erase several touches sharing an id.
        // Tested before the next encoding, so encode runs at most 80 times.
        if (++removals == maxRemovals) return std::nullopt;
    }
}

} // namespace fernlow::circle
