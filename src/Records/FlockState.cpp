/*
 * Writes a flock state to a compact little-endian byte form, reads it back under strict checks,
 * and merges two states entry by entry. Parsing yields either a complete state or nothing, so a
 * caller never holds half a record. Merging ends with a trim, because the union of two valid
 * states can hold more placed sheep than maxPlaced. The byte layout is spelled out in both bytes
 * and parse, and the two have to change together.
 */
#include "Records/FlockState.h"

#include <algorithm>
#include <cmath>

namespace fernlow::circle {

namespace {

constexpr std::uint8_t goneMood = 255;
// Natural keys stop at 55, so a lead byte of 255 cannot be mistaken for one.
constexpr std::uint8_t placedMarker = 0xFF;
// Three fixed bytes, two 8-byte stamps and the theme: 3 + 8 + 8 + 1 = 20.
constexpr std::size_t headerSize = 20;

void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put16(std::vector<std::uint8_t>& out, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Hundredths of a metre, halves away from zero, held within what the form can carry.
std::int16_t centimetres(float v) {
    const double scaled = std::round(static_cast<double>(v) * 100);
    // The negated test also catches a value that is not a number. The result, -32768, lies outside
    // the ranges parse accepts, so such a point is refused on reading.
    if (!(scaled >= -32768)) return -32768;
    if (scaled > 32767) return 32767;
    return static_cast<std::int16_t>(scaled);
}

std::uint8_t moodByte(const FlockState::Entry& entry) {
    if (entry.gone) return goneMood;
    if (!entry.mood) return 0;
    return static_cast<std::uint8_t>(static_cast<int>(*entry.mood) + 1);
}

struct Reader {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;

    // The subtraction cannot wrap as long as every read is covered by a size check first; the
    // reads themselves check nothing.
    bool has(std::size_t n) const { return data.size() - at >= n; }
    std::uint8_t u8() { return data[at++]; }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(data[at++]) << (8 * i);
        return v;
    }
    std::int16_t i16() {
        const auto lo = data[at++];
        const auto hi = data[at++];
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
};

} // namespace

// A natural entry takes 10 bytes and a placed one 22, so a full state needs 20 + 56 * 10 + 18 * 22
// = 976 bytes, within maxBytes. Points are rounded: 1.234 m is written as 123 and read back as
// 1.23.
std::vector<std::uint8_t> FlockState::bytes() const {
    std::vector<std::uint8_t> out{'F', 'L', 1};
    put64(out, generation);
    put64(out, landscape);
    out.push_back(theme);
    for (const auto& [key, entry] : changes) {
        if (entry.point) {
            out.push_back(placedMarker);
            put64(out, key);
            put16(out, centimetres(entry.point->x));
            put16(out, centimetres(entry.point->y));
        } else {
            out.push_back(static_cast<std::uint8_t>(key));
        }
        put64(out, entry.stamp);
        out.push_back(moodByte(entry));
    }
    return out;
}

std::optional<FlockState> FlockState::parse(std::span<const std::uint8_t> data) {
    if (data.size() > maxBytes || data.size() < headerSize) return std::nullopt;
    if (data[0] != 'F' || data[1] != 'L' || data[2] != 1) return std::nullopt;
    Reader in{data, 3};
    FlockState state;
    state.generation = in.u64();
    state.landscape = in.u64();
    state.theme = in.u8();
    if (state.generation > maxStamp || state.landscape > maxStamp || state.theme >= sharedSceneCount) {
        return std::nullopt;
    }
    std::size_t placed = 0;
    while (in.has(1)) {
        const std::uint8_t lead = in.u8();
        std::uint64_t key = 0;
        Entry entry;
        if (lead == placedMarker) {
            // Twelve bytes are the 8-byte key and two 2-byte coordinates.
            if (++placed > maxPlaced || !in.has(12)) return std::nullopt;
            key = in.u64();
            // A placed key is the stamp of the sheep's creation, so one at or below the generation
            // belongs to a flock already discarded.
            if (key < firstPlacedKey || key <= state.generation) return std::nullopt;
            const std::int16_t x = in.i16();
            const std::int16_t y = in.i16();
            // In metres, x runs from -160 to 160 and y from -70 to -6.
            if (x < -16000 || x > 16000 || y < -7000 || y > -600) return std::nullopt;
            entry.point = scene::float2{static_cast<float>(x) / 100.0f, static_cast<float>(y) / 100.0f};
        } else {
            key = lead;
            if (key >= natural) return std::nullopt;
        }
        if (state.changes.contains(key) || !in.has(9)) return std::nullopt;
        entry.stamp = in.u64();
        // No change may predate the reset or the sheep's own creation.
        if (entry.stamp <= state.generation || entry.stamp < key || entry.stamp > maxStamp) return std::nullopt;
        const std::uint8_t mood = in.u8();
        if (mood == goneMood) {
            entry.gone = true;
        } else if (mood > 5) {
            return std::nullopt;
        } else if (mood > 0) {
            // Byte 1 is the first mood. This undoes moodByte only while allMoods follows the
            // enum's values, counted from 0.
            entry.mood = CircleMember::allMoods[mood - 1];
        }
        state.changes.emplace(key, entry);
    }
    return state;
}

std::uint64_t FlockState::newest() const {
    std::uint64_t highest = std::max(generation, landscape);
    for (const auto& [key, entry] : changes) highest = std::max(highest, entry.stamp);
    return highest;
}

void FlockState::merge(const FlockState& other) {
    // A newer scene choice is taken even from an older generation.
    if (landscape < other.landscape) {
        landscape = other.landscape;
        theme = other.theme;
    }
    if (other.generation < generation) return;
    if (other.generation > generation) {
        generation = other.generation;
        changes.clear();
    }
    // After a newer generation the map is empty and every incoming entry is taken. Otherwise the
    // larger stamp wins, equal stamps keep the local entry, and a live entry never replaces a
    // removed one.
    for (const auto& [key, incoming] : other.changes) {
        auto local = changes.find(key);
        if (local == changes.end()) {
            changes.emplace(key, incoming);
        } else if (local->second.gone == incoming.gone) {
            if (local->second.stamp < incoming.stamp) local->second = incoming;
        } else if (incoming.gone) {
            // Removal wins whatever the stamps, so a sheep sent away never comes back.
            local->second = incoming;
        }
    }
    trim();
}

void FlockState::trim() {
    std::size_t placed = 0;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->first >= natural) ++placed;
    }
    // Keys ascend, so erasing starts at the oldest placed sheep: with 20 placed, the two lowest
    // keys go. Removed sheep count too.
    for (auto it = changes.lower_bound(natural); it != changes.end() && placed > maxPlaced;) {
        it = changes.erase(it);
        --placed;
    }
}

} // namespace fernlow::circle
