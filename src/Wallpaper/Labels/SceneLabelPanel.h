#pragma once

#include "Wallpaper/Labels/LabelPanel.h"
#include "Wallpaper/Labels/SceneLabelLayer.h"

#include <QRect>
#include <QWidget>

namespace fernlow::scene {
class LiveScene;
}

namespace fernlow::wallpaper {

// A desktop host's scene labels: a borderless, click-through window over one screen that keeps below ordinary
// windows but above the desktop's own (X11's "below" state puts it over the desktop-typed meadow and icon windows).
// It is shown only while the scene has labels, and shaped to its pills, so that nothing but the pills covers the
// meadow: without a compositing manager X11 would paint the see-through rest black. Main thread only.
class SceneLabelPanel final : public QWidget, public LabelPanel {
public:
    // The frame in screen points.
    explicit SceneLabelPanel(QRect frame);

    // Publishes the scene's labels one point per scene point, and shows the panel over `frame` while there are
    // any; an empty list hides it.
    void update(const scene::LiveScene* scene, QRect frame) override;
    using QWidget::update;
    void orderOut() override { hide(); }
    bool isShown() const override { return isVisible(); }
    const SceneLabelLayer& labels() const override { return *layer_; }

    SceneLabelLayer& layer() const { return *layer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SceneLabelLayer* layer_;
    long shaped_ = -1;
};

} // namespace fernlow::wallpaper
