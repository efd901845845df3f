// How the ring's glass drops read over the grounds of the meadow's themes.

#include "Wallpaper/Ring/SheepRing.h"

#include "Platform/ManualRunLoop.h"
#include "unit/Wallpaper/Ring/RingTestSupport.h"
#include "Wallpaper/Ring/SheepRingView.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace fernlow::wallpaper {
namespace {

using scene::SheepChoice;

struct Ground {
    const char* name;
    QColor colour;
    double atLeast; // the share of the drop's pixels that must stand apart from the ground
};

double luma(QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); }

// The ring open over a plain ground, as the desktop compositor blends its panel over the meadow: the share of the
// note drop's pixels that differ from the ground by a visible step in brightness.
double contrastingShare(const QColor& ground) {
    testing::offscreenApplication();
    platform::ManualRunLoop loop;
    QWidget content;
    content.resize(1440, 900);
    const std::vector<SheepChoice> items = SheepChoice::ring(false, std::nullopt, true);
    SheepRing ring(items, {720, 450}, 30, {0, 0, 1440, 900}, {}, &content, nullptr, loop);
    SheepRingView* view = ring.view();
    if (!view) return 0;
    loop.advance(0);
    loop.advance(2);
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(ground);
    view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const SheepRingView::Drop note = view->drop(SheepChoice::note());
    const double radius = SheepRingModel::dropSize(SheepChoice::note()) * note.scale / 2;
    const double cx = view->width() / 2.0 + note.offset.x, cy = view->height() / 2.0 + note.offset.y;
    const double base = luma(ground.rgb());
    int inside = 0, seen = 0;
    for (int y = static_cast<int>(cy - radius - 3); y <= static_cast<int>(cy + radius + 3); ++y) {
        for (int x = static_cast<int>(cx - radius - 3); x <= static_cast<int>(cx + radius + 3); ++x) {
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius + 2 || !picture.rect().contains(x, y)) continue;
            ++inside;
            if (std::abs(luma(picture.pixel(x, y)) - base) >= 14) ++seen;
        }
    }
    return inside > 0 ? static_cast<double>(seen) / inside : 0;
}

TEST(RingGlass, TheDropsStandOutOnEveryGround) {
    // White glass is lost first on the brightest grounds; the darker ones must stay as readable as they were.
    const Ground grounds[] = {
        {"snow", QColor(238, 242, 248), 0.6},
        {"sunlit grass", QColor(150, 196, 72), 0.6},
        {"dusk grass", QColor(96, 112, 40), 0.4},
        {"night meadow", QColor(10, 34, 30), 0.4},
    };
    for (const Ground& g : grounds) {
        EXPECT_GT(contrastingShare(g.colour), g.atLeast) << "the note drop is lost on " << g.name;
    }
}

} // namespace
} // namespace fernlow::wallpaper
