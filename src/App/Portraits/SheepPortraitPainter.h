#pragma once

#include "SceneBase/SheepLook.h"

#include <QImage>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace fernlow::app {

// The pictures of sheep in their outfits for the panels: rendered by the meadow's own sheep stages when a GPU is
// at hand, and drawn with QPainter until then (or for good when none is). One small process-wide cache of each,
// main thread only.
class SheepPortraitPainter {
public:
    SheepPortraitPainter() = delete;

    // The picture's proportions: the studio's 864 by 672.
    static constexpr int pictureWidth = 864;
    static constexpr int pictureHeight = 672;
    // At most this many pictures of each kind are kept; the least recently used goes first.
    static constexpr std::size_t cacheLimit = 10;

    // Asks for the rendered portrait of a look and calls `done` on the main thread with it, or with nothing when
    // it cannot be had.
    using Renderer = std::function<void(const scene::SheepLook&, std::function<void(std::optional<QImage>)> done)>;
    // Installs the renderer; none (the start) leaves every portrait a drawing.
    static void setRenderer(Renderer renderer);
    // The renderer over the process's portrait service, whose answers come back through the main run loop.
    static Renderer gpuRenderer();

    // The look's picture: the rendered one once it is ready, else the drawing. The first ask for a look starts its
    // rendering; `ready` is called on the main thread when it arrives (not when it failed).
    static QImage picture(const scene::SheepLook& look, std::function<void()> ready = {});
    // The drawing alone.
    static QImage drawing(const scene::SheepLook& look);
    // Draws the sheep of a look into a rectangle of the picture's proportions.
    static void draw(QPainter& painter, const QRectF& rect, const scene::SheepLook& look);
    // A rendered picture with its sheep moved and scaled into the place the drawings give theirs (bottom centre,
    // about two fifths of the width), so that either fills a portrait's frame alike.
    static QImage fit(const QImage& rendered);
    // Forgets every picture and pending request, for tests.
    static void reset();
};

} // namespace fernlow::app
