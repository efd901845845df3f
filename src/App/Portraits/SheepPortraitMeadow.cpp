/*
 * Paints a landscape with one or two sheep in fixed box coordinates, scaled as a whole to the
 * frame. paint draws the landscape first, then the sheep through WoolPortrait, then the flowers,
 * so each stands in front of the one before. The landscape is clipped to a rounded outline except
 * for its clouds, and its scattered details come from sines and cosines of a counter, so every
 * repaint puts them in the same places. The widget itself only keeps the state, asks for repaints
 * when it changes and passes it to paint.
 */
#include "App/Portraits/SheepPortraitMeadow.h"

#include "App/Art/CompanionFlower.h"
#include "App/Portraits/SheepPortrait.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

namespace fernlow::app {

namespace {

QColor rgb(std::uint32_t value) { return QColor::fromRgb(QRgb(0xFF000000u | value)); }

// One flower of the foreground, in box units. The centre is that of the upright flower; paint
// works out the foot from it and tilts the flower there by the given degrees, positive being
// clockwise.
struct Decoration {
    int index;
    double height;
    double degrees;
    QPointF centre;
};

// Three flowers stand left and three right, leaving the middle free for the sheep. The first has
// its foot at y 133, which is 107 plus half of 52.
constexpr std::array<Decoration, 6> decorations{{
    {3, 52, -10, {37, 107}},
    {0, 41, 8, {57, 124.5}},
    {1, 27, -9, {75, 137.5}},
    {2, 38, 12, {185, 132}},
    {5, 64, 6, {207, 110}},
    {6, 39, -3, {226, 119.5}},
}};

// A soft cloud of our own: overlapping puffs over a flat base, filling the rectangle.
void cloud(QPainter& p, const QRectF& r) {
    p.save();
    p.setPen(Qt::NoPen);
    QLinearGradient shade(0, r.top(), 0, r.bottom());
    shade.setColorAt(0, QColor(255, 255, 255));
    shade.setColorAt(1, QColor(232, 236, 244));
    p.setBrush(shade);
    QPainterPath body;
    const double w = r.width();
    const double h = r.height();
    body.addEllipse(QPointF(r.left() + 0.30 * w, r.top() + 0.62 * h), 0.22 * w, 0.26 * h);
    body.addEllipse(QPointF(r.left() + 0.52 * w, r.top() + 0.45 * h), 0.26 * w, 0.34 * h);
    body.addEllipse(QPointF(r.left() + 0.74 * w, r.top() + 0.62 * h), 0.20 * w, 0.24 * h);
    // The base ends at 0.88 of the height, and no puff reaches lower, which keeps the underside
    // flat.
    body.addRoundedRect(QRectF(r.left() + 0.10 * w, r.top() + 0.58 * h, 0.80 * w, 0.30 * h), 0.15 * h, 0.15 * h);
    // Must be set before simplified: under the default odd-even rule, places where two puffs
    // overlap would count as outside and become holes.
    body.setFillRule(Qt::WindingFill);
    p.drawPath(body.simplified());
    p.restore();
}

// The upper edge is one curve across the full width of the box, closed along its bottom. The
// straight sides do not show, because landscape clips to its outline.
QPainterPath hill(double startY, QPointF c1, QPointF c2, double endY) {
    QPainterPath path;
    path.moveTo(0, startY);
    path.cubicTo(c1, c2, QPointF(258, endY));
    path.lineTo(258, 170);
    path.lineTo(0, 170);
    path.closeSubpath();
    return path;
}

// Colours run vertically between the two heights; above and below them the gradient keeps its end
// colours.
void fillHill(QPainter& p, const QPainterPath& path, double fromY, std::uint32_t from, double toY, std::uint32_t to) {
    QLinearGradient g(0, fromY, 0, toY);
    g.setColorAt(0, rgb(from));
    g.setColorAt(1, rgb(to));
    p.fillPath(path, g);
}

} // namespace

// Noel is tested first and so wins over dusk and snow. With snow, dusk changes only the two sky
// colours; the hills and the sun stay as by day.
MeadowPortrait::Palette MeadowPortrait::palette(const scene::Theme& theme) {
    if (theme.isNoel()) return {0x233457, 0x7485A8, 0x67799A, 0xA8B8D1, 0x6879A4, 0xFFF3D5};
    const bool snow = theme.isFirstSnow();
    if (!theme.isDusk()) {
        if (snow) return {0xC9DFEE, 0xFFF8DE, 0xB7CBDC, 0xE5EDF5, 0xCADCE9, 0xFFE39D};
        return {0xD2E6EC, 0xFFF8DE, 0xA9BF91, 0xC3D494, 0x94AF6B, 0xFFE39D};
    }
    if (snow) return {0xE3C1C1, 0xFFDDA4, 0xB7CBDC, 0xE5EDF5, 0xCADCE9, 0xFFE39D};
    return {0xE3C1C1, 0xFFDDA4, 0xB5AD85, 0xD5C686, 0xB2AF68, 0xFFE39D};
}

MeadowPortrait::MeadowPortrait(scene::SheepLook look, scene::Theme theme, bool hovering,
                               std::optional<scene::SheepLook> partner, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), theme_(std::move(theme)), hovering_(hovering),
      partner_(std::move(partner)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts consult heightForWidth only when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MeadowPortrait::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    update();
}

void MeadowPortrait::setLook(const scene::SheepLook& look) {
    if (look_ == look) return;
    look_ = look;
    update();
}

void MeadowPortrait::setTheme(const scene::Theme& theme) {
    if (theme_ == theme) return;
    theme_ = theme;
    update();
}

// The smaller ratio wins so that the whole box fits: a frame of 516 by 170 gives 1, not 2, and
// leaves its right half empty.
double MeadowPortrait::scale(double width, double height) { return std::min(height / boxHeight, width / boxWidth); }

int MeadowPortrait::heightForWidth(int width) const {
    return static_cast<int>(std::lround(width * boxHeight / boxWidth));
}

QSize MeadowPortrait::sizeHint() const { return QSize(258, 170); }

void MeadowPortrait::landscape(QPainter& p, const scene::Theme& theme) {
    const Palette colours = palette(theme);
    const bool noel = theme.isNoel();
    const bool snow = theme.isFirstSnow();
    // This outer save is for the painter's hint and the clouds' opacity; the inner one below is
    // for the clip, which has to end before the clouds are drawn.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.moveTo(11, 122);
    outline.cubicTo(25, 101, 22, 69, 52, 43);
    outline.cubicTo(88, 10, 141, -1, 185, 22);
    outline.cubicTo(228, 45, 223, 97, 247, 122);
    outline.cubicTo(274, 165, -16, 166, 11, 122);
    outline.closeSubpath();

    p.save();
    p.setClipPath(outline);
    QLinearGradient sky(130, 5, 130, 108);
    sky.setColorAt(0, rgb(colours.skyTop));
    sky.setColorAt(1, rgb(colours.skyBottom));
    p.fillPath(outline, sky);
    p.setPen(Qt::NoPen);
    // The halo has an alpha of 51 out of 255, one fifth, and shares its centre (183, 47) with the
    // sun.
    p.setBrush(QColor(255, 255, 255, 51));
    p.drawEllipse(QRectF(161, 25, 44, 44));
    p.setBrush(rgb(colours.sun));
    p.drawEllipse(QRectF(168, 32, 30, 30));
    if (noel) {
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.8f));
        for (int i = 0; i < 28; ++i) {
            // The dots' corners stay within x 30 to 222 and y 13 to 77. The hills come afterwards
            // and cover any that fall behind them.
            p.drawEllipse(QRectF(126 + 96 * std::sin(2.4 * i), 45 + 32 * std::cos(1.8 * i), 1.9, 1.9));
        }
    }
    // Hills go from back to front. The second runs through the first one's two colours in reverse,
    // so that the two stay distinguishable where they meet.
    fillHill(p, hill(107, {91, 115}, {164, 59}, 83), 83, colours.hillA, 159, colours.hillB);
    fillHill(p, hill(78, {91, 68}, {164, 128}, 111), 78, colours.hillB, 159, colours.hillA);
    fillHill(p, hill(129, {91, 100}, {164, 88}, 114), 114, colours.hillB, 159, colours.hillC);
    for (int i = 1; i <= 94; ++i) {
        // Positions stay within x 7 to 251 and y 105 to 155; the first lands near (61, 111).
        const double x = 129 + 122 * std::sin(3.73 * i);
        const double y = 130 + 25 * std::cos(2.41 * i);
        if (snow) {
            // Diameters vary from 0.74 to 2.46.
            const double d = 2 * (0.8 + 0.43 * std::sin(static_cast<double>(i)));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(1, 1, 1, 0.8f));
            p.drawEllipse(QRectF(x, y, d, d));
        } else {
            QPainterPath blade;
            blade.moveTo(x, y);
            // The tip leans up to 3 units to either side and ends 2 to 6 above the root.
            blade.quadTo(x, y - 3, x + 3 * std::cos(static_cast<double>(i)), y - 4 - 2 * std::sin(static_cast<double>(i)));
            QColor colour = rgb(i % 3 == 0 ? 0xFFF8DE : 0x587443);
            colour.setAlphaF(0.6f);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colour, 1));
            p.drawPath(blade);
        }
    }
    p.restore();

    // The clouds stand over the outline, unclipped.
    p.setOpacity(noel ? 0.45 : 0.93);
    cloud(p, QRectF(7, 1, 78, 61));
    cloud(p, QRectF(188, 31, 58, 45));
    p.restore();
}

void MeadowPortrait::paint(QPainter& p, double width, double height, const scene::SheepLook& look,
                           const scene::Theme& theme, bool hovering, const std::optional<scene::SheepLook>& partner,
                           std::function<void()> ready) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = scale(width, height);
    p.scale(s, s);
    landscape(p, theme);
    // Takes the centre of a sheep's frame and moves the origin to its top-left corner, where
    // WoolPortrait::paint expects it. ready is passed on as a copy, since with a partner it is
    // needed twice.
    auto portraitAt = [&](const scene::SheepLook& sheep, double size, QPointF centre, bool mirrored, bool lifted) {
        p.save();
        const double h = size * 1.08;
        p.translate(centre);
        if (lifted) {
            // Scaled about its bottom and moved up a little.
            p.translate(0, h / 2 - 2);
            p.scale(1.035, 1.035);
            p.translate(0, -h / 2);
        }
        // Has to precede the shift to the corner, so that the flip is about the sheep's own middle
        // and leaves it in place.
        if (mirrored) p.scale(-1, 1);
        p.translate(-size / 2, -h / 2);
        WoolPortrait::paint(p, sheep, size, false, ready);
        p.restore();
    };
    if (partner) {
        // The partner goes first because the frames overlap between x 115 and 147, where the
        // user's sheep should lie on top.
        portraitAt(*partner, 118, {174, 84}, true, false);
        portraitAt(look, 126, {84, 82}, false, hovering);
    } else {
        portraitAt(look, 143, {128, 78}, false, hovering);
    }
    if (!theme.isFirstSnow()) {
        for (const Decoration& flower : decorations) {
            p.save();
            // Turning about the foot keeps the stem in its place in the grass while the head
            // leans. The shift by -18 then centres the 36 wide flower on that point.
            const QPointF bottom = flower.centre + QPointF(0, flower.height / 2);
            p.translate(bottom);
            p.rotate(flower.degrees);
            p.translate(-18, -flower.height);
            CompanionFlower::paint(p, 36, flower.height, flower.index, 1, 1);
            p.restore();
        }
    }
    p.restore();
}

void MeadowPortrait::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPointer<MeadowPortrait> self(this);
    // width and height are those of the widget now, so a resize needs no stored scale. The
    // callback repaints with whatever look and theme are set by then.
    paint(p, width(), height(), look_, theme_, hovering_, partner_, [self] {
        if (self) self->update();
    });
}

} // namespace fernlow::app
