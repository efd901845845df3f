#pragma once

#include "Platform/Wayland/WaylandDisplay.h"
#include "Platform/Wayland/WaylandShmBuffer.h"
#include "Platform/Wayland/WaylandSurface.h"
#include "Wallpaper/Labels/LabelPanel.h"

#include <QSize>

#include <array>
#include <functional>
#include <memory>

class QWidget;
struct wl_subsurface;

namespace fernlow::wallpaper {

class SceneLabelLayer;

// A desktop host's scene labels on a Wayland desktop: a surface stacked directly on the meadow's own layer surface
// (a sub-surface), so the pills sit over the meadow and under every window, as the meadow does, on any compositor.
// A second surface of the bottom layer would not do: sway stacks a newer surface of a layer beneath the older ones,
// which would hide the labels under the meadow they belong to. The surface takes no input at all, so every press
// and every movement goes to the meadow beneath, which finds what lies under the pointer itself. It is as large as
// its output and see-through beside the pills; its picture, painted into shared-memory buffers from a label layer
// that is never shown itself, changes only when the list of labels does. It updates apart from the meadow, whose
// frames come from another thread. Needs a QApplication; main thread only.
class WaylandLabelPanel final : public LabelPanel {
public:
    // `meadow` is the host's own surface, which must outlive the panel's use of it (the host owns both). `width`
    // and `height` are the output's size in points, `scale` its pixels per point, at which the pills are drawn.
    WaylandLabelPanel(platform::WaylandDisplay& display, platform::WaylandSurface& meadow, int width, int height,
                      int scale = 1);
    ~WaylandLabelPanel() override;
    WaylandLabelPanel(const WaylandLabelPanel&) = delete;
    WaylandLabelPanel& operator=(const WaylandLabelPanel&) = delete;

    void update(const scene::LiveScene* scene, QRect frame) override;
    void orderOut() override;
    bool isShown() const override { return shown_; }
    const SceneLabelLayer& labels() const override { return *layer_; }

    // Pictures that reached the surface, and the share of the last one's pixels that are not see-through.
    long framesPainted() const { return painted_; }
    // The last picture's size in pixels, and the pixels per point it was drawn at.
    QSize bufferSize() const { return bufferSize_; }
    int scale() const { return scale_; }
    double coveredShare() const { return coveredShare_; }
    // Whether the panel's surface is stacked on the meadow's; false where the compositor offers no sub-surfaces.
    bool isStacked() const { return subsurface_ != nullptr; }
    // The panel's own surface; null until first shown.
    const platform::WaylandSurface* surface() const { return surface_.get(); }
    // Called once, as the panel goes.
    std::function<void()> onGone;

private:
    void paint();

    platform::WaylandDisplay& display_;
    platform::WaylandSurface& meadow_;
    int width_;
    int height_;
    int scale_;
    QSize bufferSize_;
    std::unique_ptr<QWidget> content_;
    SceneLabelLayer* layer_;
    std::unique_ptr<platform::WaylandSurface> surface_;
    wl_subsurface* subsurface_ = nullptr;
    std::array<std::unique_ptr<platform::WaylandShmBuffer>, 2> buffers_;
    bool shown_ = false;
    long paintedRevision_ = -1;
    long painted_ = 0;
    double coveredShare_ = 0;
};

} // namespace fernlow::wallpaper
