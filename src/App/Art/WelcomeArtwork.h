#pragma once

#include "SceneBase/FlowerKind.h"
#include "SceneBase/SheepLook.h"

#include <QImage>
#include <QPainter>
#include <QPointF>

#include <optional>
#include <string>

namespace fernlow::app {

// The welcome pictures as the program paints them, for every name the welcome views ask for: "logo" (816 x 204
// lettering), "guide" (the hint under the cloud to pull, laid over the whole demo meadow), "green" and "snow" (the
// stage's meadows), "cloud1" to "cloud3", "flower0" to "flower8", and the preset portraits named by
// SheepLook::portrait(). Pictures are the same for the same name on every run.
struct WelcomeArtwork {
    // None for a name that is not one of the above.
    static std::optional<QImage> paint(const std::string& name);

    // The portrait of any look, custom colours included: 864 x 672 with a clear background, the sheep's feet on the
    // line 388/448 of the height from the top, its body 1/2.38 of the width wide.
    static QImage sheep(const scene::SheepLook& look);
    // The look a preset portrait name stands for ("a" wool, flower index, scarf flag); none for any other text.
    static std::optional<scene::SheepLook> lookOf(const std::string& portrait);
    // A flower of that kind centred at a point, `radius` across to its petals' tips.
    static void flower(QPainter& painter, scene::FlowerKind kind, QPointF center, double radius);
};

} // namespace fernlow::app
