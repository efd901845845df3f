#include "App/CircleHub.h"

#include "Platform/Log.h"

namespace fernlow::app {

CircleHub& CircleHub::shared() {
    static CircleHub* hub = new CircleHub();
    return *hub;
}

void CircleHub::start() {
    if (started_) return;
    started_ = true;
    platform::logInfo("circle", "The pasture hub started; shared pastures are not available yet");
}

void CircleHub::goodbye() {
    // With no membership there is no store to publish to and no live link to close.
}

void CircleHub::accessChanged() {}

void CircleHub::outfitChanged() {}

void CircleHub::pushed() { ++pushes_; }

} // namespace fernlow::app
