#pragma once

#include "Records/RecordJson.h"
#include "Platform/Result.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/Vector.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fernlow::circle {

// One person of a shared pasture as everyone else sees them. The record travels as JSON between members' machines.
struct CircleMember {
    enum class Mood { calm, happy, missing, tired, busy };
    enum class Presence { active, away, asleep };

    static constexpr std::array<Mood, 5> allMoods{Mood::calm, Mood::happy, Mood::missing, Mood::tired, Mood::busy};
    static constexpr std::array<Presence, 3> allPresences{Presence::active, Presence::away, Presence::asleep};

    // A record this much older than the asked moment counts as offline, seconds.
    static constexpr double offlineAfter = 1500;

    std::string id;
    std::string name;
    Mood mood = Mood::calm;
    Presence presence = Presence::active;
    std::string timeZone;
    double updated = 0; // seconds since 1970, on the member's own clock
    // The chosen flower as a raw value; a number outside the flowers stays here and counts as no flower.
    std::optional<std::int64_t> flower;
    std::optional<scene::SheepLook> outfit;

    bool isOffline(double at) const;
    // Asleep once offline, else the published presence. (The field holds what was published.)
    Presence presenceAt(double at) const;
    // "HH:mm" in the member's zone, or in this machine's zone when the identifier names none.
    std::string localTime(double at) const;

    // "updated" goes in the carrier's date form; "flower" and "outfit" are left out when none.
    nlohmann::json toJson(DateForm form = DateForm::secondsSince1970) const;
    static platform::Result<CircleMember> fromJson(const nlohmann::json& json,
                                                   DateForm form = DateForm::secondsSince1970);

    friend bool operator==(const CircleMember&, const CircleMember&) = default;
};

std::string_view rawValue(CircleMember::Mood mood);
std::string_view rawValue(CircleMember::Presence presence);
std::optional<CircleMember::Mood> moodFromRawValue(std::string_view word);
std::optional<CircleMember::Presence> presenceFromRawValue(std::string_view word);
std::string title(CircleMember::Mood mood);
std::string title(CircleMember::Presence presence);
// The tint a member's sheep takes on in the scene.
scene::float3 wool(CircleMember::Mood mood);

} // namespace fernlow::circle
