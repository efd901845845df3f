#pragma once

#include "Circle/Hub/CircleHub.h"

namespace fernlow::app {

// The application reaches the shared pasture through the circle layer's one hub.
using CircleHub = circle::CircleHub;

} // namespace fernlow::app
