/*
 * Keeps rooms of records, pairing codes and window counters in memory, and calls each callback
 * before the method returns. A record's size counts towards both its room and the relay-wide
 * total, so removal goes through erase, which lowers both. Expired records are cleared when their
 * room is next written or replayed, and tidy sweeps rooms, codes and counters alike. A room left
 * without records is removed from the map.
 */
#include "RelayServer/MemoryRoomStore.h"

#include <algorithm>
#include <cmath>

namespace fernlow::relay {

MemoryRoomStore::MemoryRoomStore(const RelayLimits& limits, const platform::Clock& clock)
    : limits_(limits), clock_(clock) {}

void MemoryRoomStore::publish(const std::string& room, const std::string& stamped) {
    if (delivery_) delivery_(room, stamped);
}

void MemoryRoomStore::erase(Room& room, std::map<std::string, Record>::iterator record) {
    // Measured first, because the iterator is dead once the record is erased.
    const std::size_t size = sizeOf(record->first, record->second);
    room.bytes -= size;
    totalBytes_ -= size;
    room.records.erase(record);
}

void MemoryRoomStore::expire(const std::string& name) {
    const auto found = rooms_.find(name);
    if (found == rooms_.end()) return;
    const double now = clock_.now();
    Room& room = found->second;
    for (auto record = room.records.begin(); record != room.records.end();) {
        // Taken before erase, which invalidates the current iterator.
        const auto next = std::next(record);
        if (record->second.expires <= now) erase(room, record);
        record = next;
    }
    // This may remove the room, so references to it do not survive a call to expire; callers look
    // it up afterwards.
    if (room.records.empty()) rooms_.erase(found);
}

void MemoryRoomStore::keep(const std::string& name, const std::string& key, const std::string& stamped,
                           double seconds, std::function<void(Kept)> done) {
    expire(name);
    Room& room = rooms_[name];
    // A refused write uses up a number too; the gap is harmless because replay only compares them.
    Record record{stamped, clock_.now() + seconds, ++written_};
    const std::size_t size = sizeOf(key, record);
    const auto existing = room.records.find(key);
    const std::size_t replaced = existing == room.records.end() ? 0 : sizeOf(existing->first, existing->second);
    // A replaced record's bytes are credited first: swapping 300 bytes for 500 in a room of 1000
    // gives 1200.
    const std::size_t roomAfter = room.bytes - replaced + size;
    const std::size_t totalAfter = totalBytes_ - replaced + size;
    const bool fitsRoom = (existing != room.records.end() || room.records.size() < limits_.keptPerRoom) &&
                          roomAfter <= limits_.keptBytesPerRoom;
    // The last eighth of the total is open only to rooms within keptBytesShare. With a total of
    // 800, a write reaching 750 is past 700 and passes only if its room stays within that share.
    const bool fitsRelay = totalAfter <= limits_.keptBytesTotal - limits_.keptBytesTotal / 8 ||
                           (roomAfter <= limits_.keptBytesShare && totalAfter <= limits_.keptBytesTotal);
    if (!fitsRoom || !fitsRelay) {
        // The lookup above may have just created this room, so a refusal must not leave it behind
        // empty.
        if (room.records.empty()) rooms_.erase(name);
        return done(fitsRoom ? Kept::crowded : Kept::full);
    }
    // Done only after the checks, so a refused write leaves the old record in place. It is also
    // required, since emplace does not overwrite an existing key.
    if (existing != room.records.end()) erase(room, existing);
    room.bytes += size;
    totalBytes_ += size;
    room.records.emplace(key, record);
    publish(name, record.stamped);
    done(Kept::kept);
}

void MemoryRoomStore::drop(const std::string& name, const std::string& key) {
    const auto found = rooms_.find(name);
    if (found == rooms_.end()) return;
    const auto record = found->second.records.find(key);
    if (record != found->second.records.end()) erase(found->second, record);
    if (found->second.records.empty()) rooms_.erase(found);
}

void MemoryRoomStore::replay(const std::string& name,
                             std::function<void(std::optional<std::vector<std::string>>)> done) {
    expire(name);
    std::vector<std::string> texts;
    const auto found = rooms_.find(name);
    if (found != rooms_.end()) {
        std::vector<const Record*> records;
        for (const auto& [key, record] : found->second.records) records.push_back(&record);
        // The map is sorted by key, so the write order is restored here; a rewritten key got a new
        // number and moves to the end.
        std::sort(records.begin(), records.end(), [](const Record* a, const Record* b) { return a->order < b->order; });
        for (const Record* record : records) texts.push_back(record->stamped);
    }
    done(std::move(texts));
}

void MemoryRoomStore::registerCode(const std::string& code, PairCode entry, double seconds,
                                   std::function<void(Registered)> done) {
    const double now = clock_.now();
    const auto found = codes_.find(code);
    if (found != codes_.end()) {
        // A live code is not overwritten, while an expired one is removed to free its key for
        // emplace.
        if (found->second.expires > now) return done(Registered::taken);
        codes_.erase(found);
    }
    codes_.emplace(code, Code{std::move(entry), now + seconds});
    done(Registered::registered);
}

void MemoryRoomStore::claimCode(const std::string& code, std::function<void(Claim)> done) {
    const auto found = codes_.find(code);
    if (found == codes_.end()) return done(Claim{Claim::Outcome::unknown, {}});
    Code held = std::move(found->second);
    // Removed before the expiry check and the callback, so a code can be claimed at most once.
    codes_.erase(found);
    if (held.expires <= clock_.now()) return done(Claim{Claim::Outcome::unknown, {}});
    done(Claim{Claim::Outcome::claimed, std::move(held.entry)});
}

void MemoryRoomStore::count(const std::string& name, double window, int add,
                            std::function<void(std::optional<long long>)> done) {
    const double now = clock_.now();
    // Windows start at multiples of their length, not at the first call. With a window of 60,
    // times 125 and 179 share index 2, and the counter expires at 180. The length must be above
    // zero.
    const auto index = static_cast<long long>(std::floor(now / window));
    Counter& counter = counters_[name];
    if (counter.window != index) counter = Counter{index, 0, (static_cast<double>(index) + 1) * window};
    counter.count += add;
    done(counter.count);
}

void MemoryRoomStore::tidy() {
    const double now = clock_.now();
    // The names are copied because expire can erase the room, which would break a loop over rooms_
    // itself.
    std::vector<std::string> names;
    for (const auto& [name, room] : rooms_) names.push_back(name);
    for (const auto& name : names) expire(name);
    std::erase_if(codes_, [now](const auto& item) { return item.second.expires <= now; });
    std::erase_if(counters_, [now](const auto& item) { return item.second.expires <= now; });
}

} // namespace fernlow::relay
