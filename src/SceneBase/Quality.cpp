/*
 * Maps each quality to its stored word, its localised title and its two frame rates. The stored
 * words are spelled only in rawValue, and qualityFromRawValue searches through it, so writing and
 * reading cannot drift apart.
 */
#include "SceneBase/Quality.h"

#include "Platform/EnumList.h"
#include "SceneBase/Text.h"

namespace fernlow::scene {

// A new quality fails to build here until allQualities lists it, so that reading a stored word finds it.
static_assert(platform::listsEvery(allQualities, [](Quality quality) {
    switch (quality) {
    case Quality::saver:
    case Quality::balanced:
    case Quality::smooth: return true;
    }
    return false;
}));

std::string_view rawValue(Quality quality) {
    switch (quality) {
    case Quality::saver: return "saver";
    case Quality::balanced: return "balanced";
    case Quality::smooth: return "smooth";
    }
    // Only a value outside the enumerators gets here; the word and both frame rates then agree on
    // balanced.
    return "balanced";
}

std::optional<Quality> qualityFromRawValue(std::string_view raw) {
    for (Quality quality : allQualities) {
        // The match is exact, case included: "smooth" is found, "Smooth" gives none.
        if (rawValue(quality) == raw) return quality;
    }
    return std::nullopt;
}

std::string title(Quality quality) {
    switch (quality) {
    case Quality::saver: return L("省电", "Power Saver");
    case Quality::balanced: return L("均衡（推荐）", "Balanced (Recommended)");
    case Quality::smooth: return L("流畅", "Smooth");
    }
    return {};
}

int ambientFPS(Quality quality) {
    switch (quality) {
    case Quality::saver: return 20;
    case Quality::balanced: return 30;
    case Quality::smooth: return 60;
    }
    return 30;
}

int activeFPS(Quality quality) {
    switch (quality) {
    case Quality::saver: return 30;
    case Quality::balanced: return 60;
    case Quality::smooth: return 60;
    }
    return 60;
}

} // namespace fernlow::scene
