#pragma once

#include <string>

namespace fernlow::scene {

// "HH:mm" of a moment (seconds since 1970) in this computer's time zone, as the touch labels show it.
std::string clockText(double secondsSince1970);

} // namespace fernlow::scene
