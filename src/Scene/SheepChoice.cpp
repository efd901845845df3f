/*
 * Builds tagged choices through named factories, assembles the ordered list of choices for a
 * sheep's present mood, and turns a choice into text. Each factory here fills just the fields that
 * its kind uses, and describe reads them back by the same kind.
 */
#include "Scene/SheepChoice.h"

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

SheepChoice SheepChoice::dew(int kind, std::string friendId) {
    SheepChoice choice(Kind::dew);
    choice.dewKind_ = kind;
    choice.friend_ = std::move(friendId);
    return choice;
}

std::vector<SheepChoice> SheepChoice::ring(bool includingCloud, std::optional<Mood> mood, bool canRun) {
    std::vector<SheepChoice> items;
    if (includingCloud) {
        items.push_back(cloud());
    }
    // The parameter mood hides the factory of that name, so the calls have to be qualified.
    items.push_back(SheepChoice::mood(Mood::happy));
    if (canRun) {
        // Choosing busy again offers calm instead. With no mood given, both comparisons are false
        // and the entries are busy and tired.
        items.push_back(SheepChoice::mood(mood == Mood::busy ? Mood::calm : Mood::busy));
    }
    items.push_back(mood == Mood::tired ? wake() : SheepChoice::mood(Mood::tired));
    items.push_back(note());
    items.push_back(SheepChoice::mood(Mood::missing));
    return items;
}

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
    // Reached just for a kind outside the listed cases, as each of them returns.
    return "cloud";
}

} // namespace fernlow::scene
