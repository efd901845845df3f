/*
 * Turns a moment into local hours and minutes, with NaN and the infinities counted as 0.
 */
#include "Scene/Play/PlayClock.h"

#include <cmath>
#include <ctime>

namespace fernlow::scene {

std::string clockText(double secondsSince1970) {
    if (!std::isfinite(secondsSince1970)) secondsSince1970 = 0;
    // A plain cast would turn -0.5 into 0 and so show the next minute.
    const auto whole = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm local{};
    if (!localtime_r(&whole, &local)) return "00:00";
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

} // namespace fernlow::scene
