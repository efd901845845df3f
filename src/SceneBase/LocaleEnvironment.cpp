/*
 * Copies the four locale variables out of the process environment, turning a null result into an
 * empty string.
 */
#include "SceneBase/LocaleEnvironment.h"

#include <cstdlib>

namespace fernlow::scene {

LocaleEnvironment LocaleEnvironment::current() {
    const auto read = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    return {read("LANGUAGE"), read("LC_ALL"), read("LC_MESSAGES"), read("LANG")};
}

} // namespace fernlow::scene
