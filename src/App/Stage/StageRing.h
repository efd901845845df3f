#pragma once

#include "App/Stage/SceneStageRing.h"
#include "Wallpaper/Ring/SheepRing.h"

#include <memory>

namespace fernlow::app {

// The sheep ring of the main window's stage: the desktop's ring, shown in the window above the stage. The ring works
// in y-up points of the view it is shown in; the stage's points are the window's, y down, and are flipped here.
class StageRing final : public SceneStageRing {
public:
    explicit StageRing(const Request& request);

    std::optional<scene::SheepChoice> choiceAt(QPointF point) const override;
    std::optional<scene::SheepChoice> choiceForDrag(QPointF point) const override;
    void setHighlighted(std::optional<scene::SheepChoice> choice) override;
    std::optional<scene::SheepChoice> highlighted() const override;
    void setPressOrigin(std::optional<QPointF> origin) override;
    bool releasedInPlace(QPointF point) const override;
    void dismiss(std::optional<scene::SheepChoice> choosing) override;
    void remove() override;

    const wallpaper::SheepRing& ring() const { return *ring_; }

private:
    wallpaper::SheepRing::Point up(QPointF point) const { return {point.x(), height_ - point.y()}; }
    wallpaper::SheepRing::Rect up(const QRectF& rect) const {
        return {rect.x(), height_ - rect.bottom(), rect.width(), rect.height()};
    }

    double height_;
    std::unique_ptr<wallpaper::SheepRing> ring_;
};

} // namespace fernlow::app
