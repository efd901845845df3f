#pragma once

#include "SceneBase/SheepLook.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace fernlow::app {

// The picture of one sheep in its outfit: `size` points wide and 1.08 `size` high, the picture itself 2.1 `size`
// wide and centred, its lower part fading out, desaturated when dimmed (a friend who is away). It takes no clicks.
class WoolPortrait final : public QWidget {
public:
    // The saturation of a dimmed portrait.
    static constexpr double dimSaturation = 0.55;

    WoolPortrait(scene::SheepLook look, double size, bool dim = false, QWidget* parent = nullptr);

    const scene::SheepLook& look() const { return look_; }
    double portraitSize() const { return size_; }
    bool dim() const { return dim_; }
    void setLook(const scene::SheepLook& look);
    void setDim(bool dim);
    // Moves the picture up by this many points (a hovered label lifts its sheep).
    void setLift(double points);

    // Draws the portrait of a look into a frame of `size` by 1.08 `size` whose top-left corner is the painter's
    // origin. `ready` is called once a rendered picture arrives for the look.
    static void paint(QPainter& painter, const scene::SheepLook& look, double size, bool dim,
                      std::function<void()> ready = {});

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    scene::SheepLook look_;
    double size_;
    bool dim_;
    double lift_ = 0;
};

} // namespace fernlow::app
