#pragma once

#include <QRect>

namespace fernlow::scene {
class LiveScene;
}

namespace fernlow::wallpaper {

class SceneLabelLayer;

// Where a desktop host shows its scene labels over its screen: a click-through window on X11, a surface stacked on
// the meadow's own on Wayland. Main thread only.
class LabelPanel {
public:
    virtual ~LabelPanel() = default;
    // Publishes the scene's labels one point per scene point, and shows the panel over `frame` (screen points, y
    // down from the top left of the desktop) while there are any; an empty list hides it.
    virtual void update(const scene::LiveScene* scene, QRect frame) = 0;
    virtual void orderOut() = 0;
    virtual bool isShown() const = 0;
    virtual const SceneLabelLayer& labels() const = 0;
};

} // namespace fernlow::wallpaper
