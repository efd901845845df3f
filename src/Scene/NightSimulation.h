#pragma once

#include "Scene/Base/Theme.h"
#include "Scene/LiveScene.h"

#include <cstdint>

namespace fernlow::scene {

// The summer-night scene of a fireflies theme. Its stars, fireflies and shooting stars come with the seasonal
// scenes; until then it shows the theme's night sky and meadow with no creatures, takes no press and never animates.
class NightSimulation final : public LiveScene {
public:
    NightSimulation(float2 size, const Theme& theme, std::uint64_t seed);

    bool isLively() const override { return false; }
    bool isDragging() const override { return false; }
    std::optional<HitTarget> hoveredTarget() const override { return std::nullopt; }
    int population() const override { return 0; }
    std::string summary() const override;
    void pointerMoved(std::optional<float2>) override {}
    std::optional<HitTarget> hitTest(float2) const override { return std::nullopt; }
    std::optional<ScreenRect> rect(HitTarget) const override { return std::nullopt; }
    bool pointerDown(float2) override { return false; }
    void pointerDragged(float2) override {}
    void pointerUp(float2) override {}
    void step(float dt) override;
    frame::FrameData frame(float scale) const override;

    float2 size;
    Theme theme;
    std::uint64_t seed;
    double time = 0;
};

} // namespace fernlow::scene
