/*
 * Maps each hit kind to a fixed text, as a view of a string literal that stays valid for the whole
 * run.
 */
#include "Scene/Live/HitTarget.h"

namespace fernlow::scene {

std::string_view name(HitTarget::Kind kind) {
    switch (kind) {
    case HitTarget::Kind::cloud: return "cloud";
    case HitTarget::Kind::sheep: return "sheep";
    case HitTarget::Kind::star: return "star";
    case HitTarget::Kind::firefly: return "firefly";
    case HitTarget::Kind::collie: return "collie";
    case HitTarget::Kind::tree: return "tree";
    case HitTarget::Kind::treeStar: return "treeStar";
    case HitTarget::Kind::snowball: return "snowball";
    case HitTarget::Kind::dew: return "dew";
    case HitTarget::Kind::bubble: return "bubble";
    }
    // The switch has no default, so a value outside the listed kinds, such as a cast integer, ends
    // here.
    return "unknown";
}

} // namespace fernlow::scene
