#pragma once

#include "Scene/Base/Theme.h"
#include "Scene/LiveScene.h"

#include <cstdint>
#include <string>

namespace fernlow::scene {

// A scene that shows its theme's sky and meadow and nothing else: no creatures, no press taken, never lively. The
// seasonal scenes stand on it until their own creatures are built.
class QuietScene : public LiveScene {
public:
    QuietScene(float2 size, const Theme& theme, std::uint64_t seed, std::string summary);

    bool isLively() const override { return false; }
    bool isDragging() const override { return false; }
    std::optional<HitTarget> hoveredTarget() const override { return std::nullopt; }
    int population() const override { return 0; }
    std::string summary() const override { return summaryText; }
    void pointerMoved(std::optional<float2>) override {}
    std::optional<HitTarget> hitTest(float2) const override { return std::nullopt; }
    std::optional<ScreenRect> rect(HitTarget) const override { return std::nullopt; }
    bool pointerDown(float2) override { return false; }
    void pointerDragged(float2) override {}
    void pointerUp(float2) override {}
    void step(float dt) override { time += dt; }
    frame::FrameData frame(float scale) const override;

    float2 size;
    Theme theme;
    std::uint64_t seed;
    double time = 0;

private:
    std::string summaryText;
};

} // namespace fernlow::scene
