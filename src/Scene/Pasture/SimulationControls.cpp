/*
 * Passes each call on to the scene or to its menu, touch and visit parts, and keeps no logic of
 * its own beyond the check for members. Setters hand their values straight through, while several
 * visit accessors return references into the scene's own state, so a caller can change it in
 * place.
 */
#include "Scene/Pasture/SimulationControls.h"

#include "Scene/Pasture/Simulation.h"
#include "Scene/Play/PlayBus.h"

namespace fernlow::scene {

void SimulationControls::changeWeather(const Theme& to) { scene_.changeWeather(to); }
void SimulationControls::setLocalLook(const std::optional<SheepLook>& look) { scene_.setLocalLook(look); }
const Theme& SimulationControls::theme() const { return scene_.theme; }
// Returned by value, so a caller that keeps it must ask again after the scene is resized.
float2 SimulationControls::size() const { return scene_.size; }
bool SimulationControls::hasMembers() const { return !scene_.circle.members.empty(); }

void SimulationControls::setHoldOpensMenu(bool opens) { menu_.setOpensOnHold(opens); }
void SimulationControls::setVisitSurface(VisitSurface surface) { scene_.visits.setSurface(surface); }
// Takes the callback by value and moves it on, which spares a second copy of whatever it captures.
void SimulationControls::setDesktopShows(std::function<bool(float2)> shows) {
    scene_.setDesktopShows(std::move(shows));
}
void SimulationControls::setSomeoneThere(std::function<bool()> there) { scene_.setSomeoneThere(std::move(there)); }
void SimulationControls::setDewSafe(std::optional<ScreenRect> safe) { touches_.setSafe(safe); }
void SimulationControls::setDewAvoid(std::vector<ScreenRect> avoid) { touches_.setAvoid(std::move(avoid)); }

std::optional<PastureControls::MenuAnchor> SimulationControls::menuAnchor() const { return scene_.menuAnchor(); }
std::optional<HitTarget> SimulationControls::menuTarget() const { return scene_.menuTarget(); }
std::vector<SheepChoice> SimulationControls::menuChoices() const { return scene_.menuChoices(); }
void SimulationControls::chooseMenuItem(const SheepChoice& choice, const std::function<void()>& writeNote) {
    scene_.chooseMenuItem(choice, writeNote);
}
void SimulationControls::closeMenu() { scene_.closeMenu(); }
void SimulationControls::cancelGesture() { scene_.cancelGesture(); }

// Hands the scene itself to the bus, not this wrapper.
void SimulationControls::joinPlay() { PlayBus::attach(scene_); }

std::vector<SceneLabel> SimulationControls::sceneLabels(bool showNames) const { return scene_.sceneLabels(showNames); }

// The same clock that stamps newborn sheep.
double SimulationControls::time() const { return scene_.time; }
// Assigning to or resetting the result changes the scene's visit directly. The const overload
// below gives a read-only view of the same object.
std::optional<NoseVisit>& SimulationControls::visit() { return scene_.visits.visit(); }
const std::optional<NoseVisit>& SimulationControls::visit() const { return scene_.visits.visit(); }
std::optional<VisitRequest>& SimulationControls::pendingVisit() { return scene_.visits.pendingVisit(); }
const std::optional<VisitRequest>& SimulationControls::pendingVisit() const { return scene_.visits.pendingVisit(); }
// Has no const overload, so reading the ink also needs a non-const controls object.
std::vector<float4>& SimulationControls::draftInk() { return scene_.visits.draftInk(); }
std::optional<float2>& SimulationControls::writingCursor() { return scene_.visits.writingCursor(); }
void SimulationControls::requestVisit(circle::VisitReason reason, const std::optional<std::string>& from,
                                      const std::optional<circle::GlassDrawing>& drawing, bool scribe) {
    scene_.requestVisit(reason, from, drawing, scribe);
}

} // namespace fernlow::scene
