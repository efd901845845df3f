/*
 * Keeps a process-wide table from object address to kind, label and size, with a running total
 * changed under the same mutex. Adding and removing adjust both together, so the total can be read
 * without walking the table. The listing by label is summed afresh on each request. Addresses
 * serve as keys alone and are not dereferenced.
 */
#include "Render/Gpu/GpuMemoryLedger.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace fernlow::render {

namespace {

struct Held {
    GpuMemoryLedger::Kind kind;
    std::string label;
    std::size_t bytes;
};

struct State {
    std::mutex lock;
    std::unordered_map<const void*, Held> objects;
    std::size_t total = 0;
};

// Never destroyed: textures held by statics are released after every other static has gone.
State& state() {
    static State* made = new State();
    return *made;
}

} // namespace

void GpuMemoryLedger::add(const void* object, Kind kind, std::string_view label, std::size_t bytes) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto [at, fresh] = s.objects.try_emplace(object, Held{kind, std::string(label), bytes});
    // A listed address is replaced, not counted twice: re-adding a 100-byte object at 40 bytes
    // takes 100 off the total, then adds 40.
    if (!fresh) {
        s.total -= at->second.bytes;
        at->second = Held{kind, std::string(label), bytes};
    }
    s.total += bytes;
}

void GpuMemoryLedger::remove(const void* object) {
    State& s = state();
    std::lock_guard guard(s.lock);
    // An address that is not listed is ignored, so a repeated removal subtracts nothing.
    if (auto at = s.objects.find(object); at != s.objects.end()) {
        s.total -= at->second.bytes;
        s.objects.erase(at);
    }
}

std::vector<GpuMemoryLedger::Line> GpuMemoryLedger::lines() {
    std::map<std::tuple<Kind, std::string>, Line> summed;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        for (const auto& [object, held] : s.objects) {
            Line& line = summed[{held.kind, held.label}];
            line.kind = held.kind;
            line.label = held.label.empty() ? "(no label)" : held.label;
            ++line.count;
            line.bytes += held.bytes;
        }
    }
    std::vector<Line> all;
    all.reserve(summed.size());
    for (auto& [key, line] : summed) all.push_back(std::move(line));
    // The map yields lines by kind, then label; the stable sort keeps that order among equal
    // sizes. The lock is already released, as the lines are copies.
    std::stable_sort(all.begin(), all.end(), [](const Line& a, const Line& b) { return a.bytes > b.bytes; });
    return all;
}

std::size_t GpuMemoryLedger::totalBytes() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.total;
}

int GpuMemoryLedger::objectCount() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return static_cast<int>(s.objects.size());
}

} // namespace fernlow::render
