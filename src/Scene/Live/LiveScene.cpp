/*
 * Gives the optional scene calls their defaults: file and circle events do nothing, the kept list
 * is empty and both pasture lookups return null.
 */
#include "Scene/Live/LiveScene.h"

namespace fernlow::scene {

void LiveScene::fileLifted(float2) {}
void LiveScene::fileCarried(std::optional<float2>) {}
void LiveScene::fileDropped(std::optional<float2>) {}
std::vector<float2> LiveScene::keptFiles() const { return {}; }
void LiveScene::restoreFiles(const std::vector<float2>&) {}
void LiveScene::applyCircle(const circle::CircleSnapshot&) {}
PastureControls* LiveScene::pasture() { return nullptr; }
const PastureControls* LiveScene::pasture() const { return nullptr; }

} // namespace fernlow::scene
