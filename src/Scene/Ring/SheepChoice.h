#pragma once

#include "Records/CircleMember.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::scene {

// One item of the ring of actions that opens around a held sheep. The scene decides which items a sheep offers and
// carries out the chosen one; the ring only lays them out. Two items are equal when case and payload agree.
class SheepChoice {
public:
    // In the order the ring declares them.
    enum class Kind : std::uint8_t { cloud, note, wake, bedsideHeart, mood, status, dew };

    static SheepChoice cloud() { return SheepChoice(Kind::cloud); }
    static SheepChoice note() { return SheepChoice(Kind::note); }
    static SheepChoice wake() { return SheepChoice(Kind::wake); }
    static SheepChoice bedsideHeart() { return SheepChoice(Kind::bedsideHeart); }
    // An action of a meadow sheep, named by the mood it leads to.
    static SheepChoice mood(circle::CircleMember::Mood mood);
    // Sets the user's own mood in the shared pasture.
    static SheepChoice status(circle::CircleMember::Mood mood);
    // One friend's dew drop: a flower raw value and a member id.
    static SheepChoice dew(int kind, std::string friendId);

    // The ring of a meadow sheep: the cloud when asked for, a hop, a run (or rest for a busy sheep) when running is
    // allowed, sleep (or wake for a tired sheep), a note and a heart. An absent mood is neither busy nor tired.
    static std::vector<SheepChoice> ring(bool includingCloud, std::optional<circle::CircleMember::Mood> mood,
                                         bool canRun);

    Kind kind() const { return kind_; }
    // The mood of a mood or status item; calm for the other cases.
    circle::CircleMember::Mood moodValue() const { return mood_; }
    // The flower of a dew; 0 for the other cases.
    int dewKind() const { return dewKind_; }
    // The friend of a dew; empty for the other cases.
    const std::string& friendId() const { return friend_; }

    // How the ring shows the item. The angle is the direction it prefers around its sheep, in radians
    // counter-clockwise from +x with y up (pi/2 is straight up); the symbol names its glyph; the title is in the
    // interface language (empty for a dew); the tint is sRGB.
    double angle() const;
    std::string_view symbol() const;
    std::string title() const;
    std::array<double, 3> tint() const;
    // The cloud and the note have the larger drops, glyphs and hit areas.
    bool isLarge() const { return kind_ == Kind::cloud || kind_ == Kind::note; }
    // The case's place in the declaration order, then the payload.
    std::size_t hash() const;

    friend bool operator==(const SheepChoice&, const SheepChoice&) = default;

private:
    explicit SheepChoice(Kind kind) : kind_(kind) {}

    Kind kind_;
    circle::CircleMember::Mood mood_ = circle::CircleMember::Mood::calm;
    int dewKind_ = 0;
    std::string friend_;
};

struct SheepChoiceHash {
    std::size_t operator()(const SheepChoice& choice) const { return choice.hash(); }
};

// "mood(busy)", "dew(1,iris)", "cloud": for logs and test messages.
std::string describe(const SheepChoice& choice);

} // namespace fernlow::scene
