#pragma once

#include "Scene/Pasture/PastureControls.h"

namespace fernlow::scene {

class Simulation;
class MenuHold;
class TouchStage;

// The pasture scene's controls over its own state: each member reaches the scene it was made for, which owns it.
class SimulationControls final : public PastureControls {
public:
    // The dews' room is the touch stage's, and the long press the menu's, which the scene owns beside its controls.
    SimulationControls(Simulation& scene, TouchStage& touches, MenuHold& menu)
        : scene_(scene), touches_(touches), menu_(menu) {}

    void changeWeather(const Theme& to) override;
    void setLocalLook(const std::optional<SheepLook>& look) override;
    const Theme& theme() const override;
    float2 size() const override;
    bool hasMembers() const override;

    void setHoldOpensMenu(bool opens) override;
    void setVisitSurface(VisitSurface surface) override;
    void setDesktopShows(std::function<bool(float2)> shows) override;
    void setSomeoneThere(std::function<bool()> there) override;
    void setDewSafe(std::optional<ScreenRect> safe) override;
    void setDewAvoid(std::vector<ScreenRect> avoid) override;

    std::optional<MenuAnchor> menuAnchor() const override;
    std::optional<HitTarget> menuTarget() const override;
    std::vector<SheepChoice> menuChoices() const override;
    void chooseMenuItem(const SheepChoice& choice, const std::function<void()>& writeNote) override;
    void closeMenu() override;
    void cancelGesture() override;

    void joinPlay() override;
    std::vector<SceneLabel> sceneLabels(bool showNames) const override;

    double time() const override;
    std::optional<NoseVisit>& visit() override;
    const std::optional<NoseVisit>& visit() const override;
    std::optional<VisitRequest>& pendingVisit() override;
    const std::optional<VisitRequest>& pendingVisit() const override;
    std::vector<float4>& draftInk() override;
    std::optional<float2>& writingCursor() override;
    void requestVisit(circle::VisitReason reason, const std::optional<std::string>& from,
                      const std::optional<circle::GlassDrawing>& drawing, bool scribe) override;

private:
    Simulation& scene_;
    TouchStage& touches_;
    MenuHold& menu_;
};

} // namespace fernlow::scene
