/*
 * Looks up members and their flowers in a snapshot by plain search, without changing it.
 */
#include "Records/CircleSnapshot.h"

#include "Records/MemberPath.h"

namespace fernlow::circle {

const CircleSnapshot& CircleSnapshot::empty() {
    static const CircleSnapshot nothing;
    return nothing;
}

// The pointer goes into the members vector, so it lasts only as long as that vector is unchanged.
const CircleMember* CircleSnapshot::member(std::string_view id) const {
    for (const CircleMember& candidate : members) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

scene::FlowerKind CircleSnapshot::flower(std::string_view id) const {
    if (const auto found = flowers.find(id); found != flowers.end()) {
        // A number that names no flower falls through to the next source.
        if (auto kind = scene::flowerKindFromRawValue(found->second)) return *kind;
    }
    if (const CircleMember* own = member(id); own && own->flower) {
        if (auto kind = scene::flowerKindFromRawValue(*own->flower)) return *kind;
    }
    if (id == "daisy") return scene::FlowerKind::blueStar;
    if (id == "iris") return scene::FlowerKind::pinkFive;
    // The remainder is 0 to 5 and depends on the id alone, so an id keeps its flower.
    return static_cast<scene::FlowerKind>(MemberPath::hash(id, 3) % 6);
}

} // namespace fernlow::circle
