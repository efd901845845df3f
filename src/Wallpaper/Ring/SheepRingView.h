#pragma once

#include "Platform/RunLoop.h"
#include "Wallpaper/Ring/RingLabels.h"
#include "Wallpaper/Ring/SheepRingModel.h"

#include <QRegion>
#include <QWidget>

#include <memory>
#include <unordered_map>

namespace fernlow::wallpaper {

// The drawing of a sheep ring: a square view of glass drops, each with its glyph, that fly between the places the
// model gives them on springs, and the highlighted item's title in a small capsule. It never takes the pointer:
// presses and drags pass to whatever lies beneath. The springs are stepped on the run loop while anything moves.
class SheepRingView final : public QWidget {
public:
    using Point = SheepRingModel::Point;
    using Choice = scene::SheepChoice;

    // What one drop shows at this moment of its animation.
    struct Drop {
        Point offset;
        double scale = 0;
        // 0 to 1: the glyph's opacity, the tint's share and the label's opacity.
        double glyph = 0;
        double tint = 0;
        double label = 0;
    };

    // How far the widget reaches past the ring's square on every side.
    static constexpr double overhang = 160;

    SheepRingView(std::shared_ptr<SheepRingModel> model, double side, platform::RunLoop& loop, QWidget* parent);
    ~SheepRingView() override;

    // "WENDLE_RING_GLASS" is not "regular": the drops are of clear glass. Read once.
    static bool clearGlass();
    // The size of a title in the label's font (12.5 points, semibold); an estimate without a Qt application.
    static RingLabels::Measure titleMeasure();

    double side() const { return side_; }
    Drop drop(const Choice& choice) const;
    // What the view shows at this moment, in its own coordinates: a disc for each drop and the capsule of each title,
    // a point wider all round for the edge's antialiasing. A window without a compositing manager cannot be
    // see-through, so its panel shows only this much of itself.
    QRegion footprint() const;
    bool isAnimating() const { return timer_ != platform::RunLoop::noTimer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Value {
        double value = 0;
        double velocity = 0;
        double target = 0;
        SheepRingModel::Spring spring;

        void aim(double to, SheepRingModel::Spring with) {
            target = to;
            spring = with;
        }
        void step(double dt);
        bool settled() const;
    };
    struct Animated {
        Value x, y, scale, glyph, tint, label;
    };

    void follow(SheepRingModel::Spring spring);
    void tick();

    std::shared_ptr<SheepRingModel> model_;
    double side_;
    platform::RunLoop& loop_;
    std::unordered_map<Choice, Animated, scene::SheepChoiceHash> drops_;
    platform::RunLoop::TimerId timer_ = platform::RunLoop::noTimer;
    double lastTick_ = 0;
};

} // namespace fernlow::wallpaper
