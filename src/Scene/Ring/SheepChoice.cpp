/*
 * Builds the items a ring can offer and answers how each one looks. The factories store a case and
 * the payload it uses and leave the other fields at their defaults, which keeps comparison by case
 * and payload exact. The display methods switch on the case: mood and status items share one table
 * of looks, while a dew takes its direction and tint from the flower its kind names. Hashing and
 * the log text go by case and payload too.
 */
#include "Scene/Ring/SheepChoice.h"

#include "SceneBase/FlowerKind.h"
#include "SceneBase/Text.h"

#include <functional>
#include <numbers>

namespace fernlow::scene {

using Mood = circle::CircleMember::Mood;

SheepChoice SheepChoice::mood(Mood mood) {
    SheepChoice choice(Kind::mood);
    choice.mood_ = mood;
    return choice;
}

SheepChoice SheepChoice::status(Mood mood) {
    SheepChoice choice(Kind::status);
    choice.mood_ = mood;
    return choice;
}

// The kind is stored unchecked; the fallback to a known flower happens when the item is shown. Two
// dews of different unknown kinds therefore look alike but stay unequal.
SheepChoice SheepChoice::dew(int kind, std::string friendId) {
    SheepChoice choice(Kind::dew);
    choice.dewKind_ = kind;
    choice.friend_ = std::move(friendId);
    return choice;
}

// The items have distinct directions 60 degrees apart: cloud 90, hop 30, run or rest -30, sleep or
// wake -90, note -150 and heart 150. A new item needs a free direction, or it shares one with a
// neighbour in the plain ring.
std::vector<SheepChoice> SheepChoice::ring(bool includingCloud, std::optional<Mood> mood, bool canRun) {
    std::vector<SheepChoice> items;
    if (includingCloud) {
        items.push_back(cloud());
    }
    items.push_back(SheepChoice::mood(Mood::happy));
    if (canRun) {
        // Run and rest both point to -pi/6, so they take turns in one slot.
        items.push_back(SheepChoice::mood(mood == Mood::busy ? Mood::calm : Mood::busy));
    }
    // Sleep and wake share straight down in the same way.
    items.push_back(mood == Mood::tired ? wake() : SheepChoice::mood(Mood::tired));
    items.push_back(note());
    items.push_back(SheepChoice::mood(Mood::missing));
    return items;
}

namespace {

constexpr double pi = std::numbers::pi;

// The look of a mood item; a status item keeps the tint of the same mood.
struct MoodLook {
    double angle;
    std::string_view symbol;
    std::array<double, 3> tint;
};

MoodLook moodLook(Mood mood) {
    switch (mood) {
    case Mood::calm: return {-pi / 6, "leaf.fill", {0.62, 0.86, 0.55}};
    case Mood::happy: return {pi / 6, "arrow.up.forward", {1.0, 0.80, 0.36}};
    case Mood::missing: return {5 * pi / 6, "heart.fill", {1.0, 0.55, 0.68}};
    case Mood::tired: return {-pi / 2, "moon.zzz.fill", {0.66, 0.66, 1.0}};
    case Mood::busy: return {-pi / 6, "bolt.fill", {0.50, 0.82, 1.0}};
    }
    // Reached only by a value outside the enum: a white leaf pointing right.
    return {0, "leaf.fill", {1, 1, 1}};
}

// A dew whose kind names no flower is shown as the first flower's.
FlowerKind dewFlower(int kind) { return flowerKindFromRawValue(kind).value_or(FlowerKind::blueStar); }

} // namespace

double SheepChoice::angle() const {
    switch (kind_) {
    case Kind::cloud: return pi / 2;
    case Kind::note: return -5 * pi / 6;
    case Kind::wake: return -pi / 2;
    case Kind::bedsideHeart: return pi / 6;
    case Kind::mood: return moodLook(mood_).angle;
    case Kind::status:
        // The own sheep's calm points up rather than down-right.
        return mood_ == Mood::calm ? pi / 2 : moodLook(mood_).angle;
    // The flower's angle is in degrees, so 90 becomes pi/2. It is rounded to float first, and the
    // conversion to radians then runs in double.
    case Kind::dew: return static_cast<double>(static_cast<float>(dewAngle(dewFlower(dewKind_)))) * pi / 180;
    }
    return 0;
}

std::string_view SheepChoice::symbol() const {
    switch (kind_) {
    case Kind::cloud: return "cloud.fill";
    case Kind::note: return "pencil.and.scribble";
    case Kind::wake: return "sun.max.fill";
    case Kind::bedsideHeart: return "heart.fill";
    case Kind::mood: return moodLook(mood_).symbol;
    // As a status, happy shows a sun; the arrow in the table stands for the hop.
    case Kind::status: return mood_ == Mood::happy ? "sun.max.fill" : moodLook(mood_).symbol;
    case Kind::dew: return "drop.fill";
    }
    return "";
}

// A mood item is titled by the action it starts, so tired reads "Sleep"; a status takes the title
// of the mood itself.
std::string SheepChoice::title() const {
    switch (kind_) {
    case Kind::cloud: return L("回到云上", "Back to the Clouds");
    case Kind::note: return L("小羊传话", "Sheep Notes");
    case Kind::wake: return L("叫醒", "Wake up");
    case Kind::bedsideHeart: return L("比个心", "Show a heart");
    case Kind::mood:
        switch (mood_) {
        case Mood::calm: return L("歇一歇", "Rest");
        case Mood::happy: return L("跳一跳", "Hop");
        case Mood::missing: return L("比个心", "Show a heart");
        case Mood::tired: return L("睡觉", "Sleep");
        case Mood::busy: return L("跑一跑", "Run");
        }
        return {};
    case Kind::status: return circle::title(mood_);
    case Kind::dew: return {};
    }
    return {};
}

std::array<double, 3> SheepChoice::tint() const {
    switch (kind_) {
    case Kind::cloud: return {0.86, 0.93, 1.0};
    case Kind::note: return {0.45, 0.92, 0.84};
    case Kind::wake: return {1.0, 0.73, 0.28};
    case Kind::bedsideHeart: return {1.0, 0.55, 0.68};
    case Kind::mood:
    case Kind::status: return moodLook(mood_).tint;
    case Kind::dew: return srgb(dewFlower(dewKind_));
    }
    return {1, 1, 1};
}

// The case is the seed, so mood(busy) and status(busy) start from different values before mixing
// in the same mood. Cases without payload hash to their place in the enum: cloud 0, note 1.
// Whatever equality compares for a case must agree with what is mixed here, or equal items could
// miss each other in a hash map.
std::size_t SheepChoice::hash() const {
    std::size_t h = static_cast<std::size_t>(kind_);
    // The shifts make the result depend on the order of mixing, which a plain xor would not.
    auto mix = [&h](std::size_t value) { h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    switch (kind_) {
    case Kind::mood:
    case Kind::status: mix(static_cast<std::size_t>(mood_)); break;
    case Kind::dew:
        mix(static_cast<std::size_t>(dewKind_));
        mix(std::hash<std::string>{}(friend_));
        break;
    case Kind::cloud:
    case Kind::note:
    case Kind::wake:
    case Kind::bedsideHeart: break;
    }
    return h;
}

// The friend id goes in unescaped, so the text is for reading, not for parsing back.
std::string describe(const SheepChoice& choice) {
    switch (choice.kind()) {
    case SheepChoice::Kind::cloud: return "cloud";
    case SheepChoice::Kind::note: return "note";
    case SheepChoice::Kind::wake: return "wake";
    case SheepChoice::Kind::bedsideHeart: return "bedsideHeart";
    case SheepChoice::Kind::mood: return "mood(" + std::string(circle::rawValue(choice.moodValue())) + ")";
    case SheepChoice::Kind::status: return "status(" + std::string(circle::rawValue(choice.moodValue())) + ")";
    case SheepChoice::Kind::dew:
        return "dew(" + std::to_string(choice.dewKind()) + "," + choice.friendId() + ")";
    }
    return "cloud";
}

} // namespace fernlow::scene
