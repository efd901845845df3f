/*
 * Assigns flowers to the members of a pasture and stores the assignment as JSON in the user
 * defaults. Settling first records the flowers members state themselves, then fills the gaps in id
 * order, so that the order of the member list does not matter. It changes only the book in memory;
 * saving is a separate call, and its answer tells whether there is anything new to save.
 */
#include "Records/FlowerBook.h"

#include "Records/MemberPath.h"
#include "SceneBase/FlowerKind.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <set>

namespace fernlow::circle {

namespace {

std::string storageKey(std::string_view scope) { return "flowers.v1." + std::string(scope); }

constexpr std::int64_t roomFlowerCount = static_cast<std::int64_t>(scene::roomFlowerKinds.size());

} // namespace

bool FlowerBook::settle(const std::vector<CircleMember>& members) {
    bool changed = false;
    for (const CircleMember& member : members) {
        // A flower outside the room's range is ignored, and the member keeps any stored one or
        // gets one below.
        if (!member.flower || *member.flower < 0 || *member.flower >= roomFlowerCount) continue;
        const auto found = kinds.find(member.id);
        if (found == kinds.end() || found->second != *member.flower) {
            kinds[member.id] = *member.flower;
            changed = true;
        }
    }

    std::vector<const CircleMember*> byId;
    for (const CircleMember& member : members) byId.push_back(&member);
    std::stable_sort(byId.begin(), byId.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    for (const CircleMember* member : byId) {
        if (kinds.contains(member->id)) continue;
        // Rebuilt for each member so that it includes the flowers just handed out in this loop.
        // Only current members count, which frees the flowers of former ones.
        std::set<int> taken;
        for (const CircleMember& other : members) {
            const auto found = kinds.find(other.id);
            // A loaded book may hold any 64-bit number, so the range is checked before narrowing
            // to int.
            if (found != kinds.end() && found->second >= INT_MIN && found->second <= INT_MAX) {
                taken.insert(static_cast<int>(found->second));
            }
        }
        // The remainder is 0 to 5; a hash of 20 would prefer flower 2.
        const auto prefer = static_cast<int>(MemberPath::hash(member->id, 3) % 6);
        kinds[member->id] = scene::rawValue(scene::firstFreeFlowerKind(taken, prefer));
        changed = true;
    }
    return changed;
}

FlowerBook FlowerBook::load(std::string_view scope, const platform::Defaults& defaults) {
    const auto data = defaults.data(storageKey(scope));
    if (!data) return {};
    // With exceptions off, malformed text gives a discarded value, which is not an object, so
    // fromJson refuses it and the book comes back empty.
    const auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    auto book = fromJson(json);
    return book ? std::move(book).value() : FlowerBook{};
}

void FlowerBook::save(std::string_view scope, platform::Defaults& defaults) const {
    std::string text;
    try {
        text = toJson().dump();
    } catch (const nlohmann::json::exception&) {
        // An id that is not UTF-8 cannot be written; the book stays as stored and the next settle tries again.
        return;
    }
    defaults.set(storageKey(scope), platform::DefaultsValue(platform::Data(text.begin(), text.end())));
}

void FlowerBook::erase(std::string_view scope, platform::Defaults& defaults) { defaults.remove(storageKey(scope)); }

nlohmann::json FlowerBook::toJson() const {
    // Starts as an object because a default value is null, and fromJson would refuse an empty book
    // written that way.
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [id, kind] : kinds) entries[id] = kind;
    return {{"kinds", entries}};
}

platform::Result<FlowerBook> FlowerBook::fromJson(const nlohmann::json& json) {
    if (!json.is_object() || !json.contains("kinds") || !json.at("kinds").is_object()) {
        return platform::Error("a flower book has no \"kinds\" object");
    }
    FlowerBook book;
    for (const auto& [id, value] : json.at("kinds").items()) {
        // The value is wrapped because the helper reads a named field. A single bad entry fails
        // the whole book.
        const auto kind = RecordJson::integer(nlohmann::json{{"v", value}}, "v");
        if (!kind) return platform::Error("a flower book's entry for a member is not a whole number");
        book.kinds[id] = *kind;
    }
    return book;
}

} // namespace fernlow::circle
