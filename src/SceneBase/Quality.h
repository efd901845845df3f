#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace fernlow::scene {

// The performance level the user picks: how often a quiet meadow and a meadow in play are drawn.
enum class Quality { saver, balanced, smooth };

inline constexpr std::array<Quality, 3> allQualities{Quality::saver, Quality::balanced, Quality::smooth};

// "saver", "balanced", "smooth".
std::string_view rawValue(Quality quality);
// Exactly the three raw words; none for any other text.
std::optional<Quality> qualityFromRawValue(std::string_view raw);

std::string title(Quality quality);
// Frames per second of a quiet meadow: 20, 30, 60.
int ambientFPS(Quality quality);
// Frames per second while the user plays with the meadow: 30, 60, 60.
int activeFPS(Quality quality);

} // namespace fernlow::scene
