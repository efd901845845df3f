/*
 * Turns a pace into the single frame rate in force and into text. Both switch on the kind, and
 * only a running pace reads its two stored rates.
 */
#include "Wallpaper/Pacing/Pace.h"

namespace fernlow::wallpaper {

int Pace::framesPerSecond(bool busy) const {
    switch (kind_) {
    case Kind::running: return busy ? active_ : ambient_;
    case Kind::trickle: return trickleFPS;
    case Kind::stopped: return 0;
    }
    return 0;
}

std::string Pace::description() const {
    switch (kind_) {
    case Kind::running: return "running(" + std::to_string(ambient_) + ", " + std::to_string(active_) + ")";
    case Kind::trickle: return "trickle";
    case Kind::stopped: return "stopped";
    }
    return "stopped";
}

} // namespace fernlow::wallpaper
