#pragma once

#include <string>

namespace fernlow::scene {

// The locale variables the preferred languages are read from, as the process environment holds them (empty when
// unset). Kept apart from the environment itself so that language resolution can be tested with any values.
struct LocaleEnvironment {
    std::string language;   // LANGUAGE, a colon-separated list
    std::string lcAll;      // LC_ALL
    std::string lcMessages; // LC_MESSAGES
    std::string lang;       // LANG

    static LocaleEnvironment current();
};

} // namespace fernlow::scene
