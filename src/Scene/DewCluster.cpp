#include "Scene/DewCluster.h"

namespace fernlow::scene {

// Nothing ever enters the cluster before received touches are shown, so it is always empty, still and unpressed.
bool DewCluster::isEmpty() const { return true; }
bool DewCluster::isLively(double) const { return false; }
bool DewCluster::isPressed() const { return false; }

} // namespace fernlow::scene
