#include "Scene/Pasture/Simulation.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

// The sky squeezed into the bedroom's window is smaller, lower and wider than the meadow's.
constexpr float bedroomCloudScale = 0.76f;
constexpr float meadowCloudScale = 1.36f;

// Where the user's own sheep stands: in front of the viewer, in the middle.
constexpr float2 companionSpot{0, -12.7f};

} // namespace

void Simulation::changeWeather(const Theme& to) {
    if (!to.usesOriginLens() || !theme.usesOriginLens()) {
        return;
    }

    const bool entering = to.isNoel();
    if (entering != static_cast<bool>(eve)) {
        const float scale = entering ? bedroomCloudScale : meadowCloudScale;
        sky_.rescale(entering, scale, size.y / 100.0f);
        eve = entering ? std::make_unique<ChristmasEve>(camera) : nullptr;
        flightEpoch = time;
        if (entering) {
            // The user's own sheep and the shared flock stay out of bed.
            std::vector<std::shared_ptr<Sheep>> sleepers;
            for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
                if (s != flock_.companion() && !s->route) {
                    sleepers.push_back(s);
                }
            }
            ChristmasEve::settle(sleepers, camera);
        } else {
            for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
                s->sheltered = false;
                s->bed.reset();
            }
        }
        pointer_.clearHover();
        pointer_.setBrushStart(std::nullopt);
        if (snowfall_) {
            snowfall_->endStroke();
        }
    }

    theme = to;
    guests().flowers = !to.isFirstSnow() && to.flowerDensity > 0;
    const bool snowy = to.isFirstSnow();
    // Between two snowy themes the same snowfall, and the same dusting, stay.
    if (static_cast<bool>(snowfall_) == snowy) {
        return;
    }
    snowfall_ = snowy ? std::make_unique<PastureSnow>(size, time) : nullptr;
    for (const std::shared_ptr<Sheep>& s : flock_.sheep()) {
        s->dusting = snowy ? s->seed * 0.65f + 0.25f : 0;
        s->lastHoof.reset();
        s->hopFromSweep = false;
    }
}

void Simulation::setLocalLook(const std::optional<SheepLook>& look) {
    flock_.setLocalLook(look);
    // With a member record of their own the user's sheep is a member's sheep, placed like everyone else's.
    const bool inPasture = circle.me && circle.member(*circle.me) != nullptr;
    if (look && !inPasture && theme.usesOriginLens()) {
        if (flock_.companion()) {
            return; // it is dressed from the look when drawn
        }
        auto own = flock_.make(companionSpot, 1.28f, 0.428f, 5.0f, time, false);
        own->mode = Sheep::Mode::alert;
        own->graze = 0;
        own->dusting = theme.isFirstSnow() ? 0.4f : 0;
        flock_.add(own);
        flock_.setCompanion(own);
        return;
    }
    const std::shared_ptr<Sheep> own = flock_.companion();
    if (!own) {
        return;
    }
    if (menu_.sheep() == own) {
        menu_.close();
        flock_.setHeldSheep(nullptr);
        menu_.restartHold();
    }
    if (pointer_.hovered() == HitTarget::sheep(own->id)) {
        pointer_.clearHover();
    }
    // Out of the meadow, and out of the user's hand when it was there.
    flock_.remove(own);
}

} // namespace fernlow::scene
