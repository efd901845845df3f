/*
 * Paints one frame of the demo scene with QPainter, back to front: a backdrop of sky and ground,
 * the clouds, the sheep by depth, the loose pieces of cloud, and snow over a snowy theme. The draw
 * call fetches the backdrop in target pixels, then scales the painter so that everything after it
 * works in scene points. The backdrop is costly and comes from a static cache, while the rest is
 * read afresh from the simulation on each call. The scene is taken by const reference, so painting
 * doesn't advance it.
 */
#include "App/Welcome/DemoMeadowPainter.h"

#include "App/Welcome/WelcomePainter.h"
#include "SceneBase/SplitMix64.h"
#include "Scene/Pasture/Simulation.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace fernlow::app {

using scene::float2;
using scene::float3;

namespace {

// Turns one linear color channel into an 8-bit value: negatives become 0, highlights are
// compressed by v / (1 + 0.2v), then the sRGB curve is applied. Linear 1 compresses to 0.833 and
// ends at 235, not 255; full 255 is reached at 1.25, and the clamp holds brighter input there.
int channel(float linear) {
    float v = std::max(0.0f, linear);
    v = v / (1.0f + 0.2f * v);
    v = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255);
}

QColor srgb(const float3& linear, float exposure = 1) {
    return QColor(channel(linear.x * exposure), channel(linear.y * exposure), channel(linear.z * exposure));
}

QColor rgbColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The look a sheep wears: a member's outfit from the snapshot, else none (a plain meadow sheep).
std::optional<scene::SheepLook> lookOf(const scene::Simulation& scene, const scene::Sheep& sheep) {
    if (!sheep.member) return std::nullopt;
    for (const circle::CircleMember& member : scene.circle.members) {
        if (member.id == *sheep.member) return member.outfit;
    }
    // A sheep whose member id isn't in the snapshot is drawn like a plain one, from its own wool
    // color.
    return std::nullopt;
}

// The first row of the view, from the top, whose camera ray meets the ground.
double horizon(const scene::Simulation& scene) {
    // Probes the middle column in steps of 1/200 of the height and returns a fraction, not pixels.
    // If no ray hits the ground the result is 1, which the backdrop then limits to 0.95.
    for (int row = 0; row <= 200; ++row) {
        const float v = row / 200.0f;
        if (scene.camera.groundPoint(float2{0.5f, v})) return v;
    }
    return 1;
}

// Draws the body facing right around an origin at the feet, with y negative upward and sizes as
// fractions of m; the mirror and squash then apply to the whole figure at once. Parts are painted
// in overlap order: legs, fleece, head and ear, scarf, flower, eye.
void drawSheep(QPainter& p, const scene::Simulation& scene, const scene::Sheep& sheep,
               const scene::Simulation::SheepSpot& spot) {
    const double grown = std::clamp(static_cast<double>(sheep.spawn), 0.0, 1.0);
    if (grown <= 0.05 || sheep.popping) return;
    // A growing sheep starts near a third of its size: at spawn 0.5 the factor is 0.35 + 0.325 =
    // 0.675. The lift below uses the unshrunk spot.ppm, so the height of a jump doesn't depend on
    // growth.
    const double m = spot.ppm * (0.35 + 0.65 * grown);
    const double lift = std::max(0.0f, sheep.elevation()) * spot.ppm;
    const double facing = std::cos(sheep.heading) >= 0 ? 1 : -1;
    const std::optional<scene::SheepLook> look = lookOf(scene, sheep);
    QColor wool = look ? rgbColor(look->woolColor()) : srgb(sheep.wool * float3{0.97f, 0.95f, 0.9f});
    if (sheep.asleep > 0.3f) wool = wool.darker(104);
    const QColor face(70, 60, 58);
    const QPointF feet(spot.feet.x, spot.feet.y);
    const double squash = std::clamp(static_cast<double>(sheep.squash), 0.5, 1.5);

    p.save();
    p.setPen(Qt::NoPen);
    // The shadow stays on the ground.
    p.setBrush(QColor(0, 0, 0, 46));
    p.drawEllipse(feet, 0.5 * m, 0.1 * m);
    p.translate(feet.x(), feet.y() - lift);
    // Scaling after the move to the feet keeps them in place: squash changes the height above
    // them, and a facing of -1 mirrors the sheep about its own middle.
    p.scale(facing, squash);
    p.setBrush(face);
    for (double x : {-0.28, -0.1, 0.12, 0.3}) p.drawRoundedRect(QRectF(x * m - 0.035 * m, -0.3 * m, 0.07 * m, 0.3 * m), 0.03 * m, 0.03 * m);
    QRadialGradient fleece(QPointF(0.1 * m, -0.72 * m), 0.7 * m);
    fleece.setColorAt(0, wool.lighter(106));
    fleece.setColorAt(1, wool.darker(118));
    p.setBrush(fleece);
    // Ten puffs at steps of 0.6283, a tenth of a full turn, form the woolly rim; the large ellipse
    // after the loop fills the middle.
    for (int i = 0; i < 10; ++i) {
        const double a = i * 0.6283;
        p.drawEllipse(QPointF(0.4 * m * std::cos(a), -0.55 * m + 0.22 * m * std::sin(a)), 0.14 * m, 0.14 * m);
    }
    p.drawEllipse(QPointF(0, -0.55 * m), 0.42 * m, 0.26 * m);
    const double graze = std::clamp(static_cast<double>(sheep.graze), 0.0, 1.0);
    // Grazing lowers the head from 0.66 m above the feet to 0.36 m at full graze. The flower and
    // eye are placed relative to this point and follow it, while the scarf stays at the neck.
    const QPointF head(0.46 * m, (-0.66 + 0.3 * graze) * m);
    p.setBrush(face);
    p.drawEllipse(head, 0.14 * m, 0.17 * m);
    p.drawEllipse(head + QPointF(-0.11 * m, -0.07 * m), 0.09 * m, 0.04 * m);
    if (look && look->scarf) {
        p.setBrush(rgbColor(look->scarfColor()));
        p.drawRoundedRect(QRectF(0.24 * m, -0.62 * m, 0.2 * m, 0.1 * m), 0.04 * m, 0.04 * m);
    }
    if (look && look->flower) {
        const auto c = scene::srgb(*look->flower);
        p.setBrush(QColor::fromRgbF(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])));
        p.drawEllipse(head + QPointF(0.02 * m, -0.18 * m), 0.06 * m, 0.06 * m);
    }
    if (sheep.asleep < 0.5f) {
        p.setBrush(QColor(250, 246, 236));
        p.drawEllipse(head + QPointF(0.05 * m, -0.02 * m), 0.03 * m, 0.03 * m);
    }
    p.restore();
}

// Puff offsets and radii are in cloud units and the center is in scene points, so only the former
// are multiplied by the unit. That unit has to agree with DemoMeadow::cloudUnit, or the clouds
// change size against the scene.
void drawCloud(QPainter& p, const scene::Cloud& cloud, const QColor& light, const QColor& shade) {
    const double unit = 3.86;
    const double alpha = std::clamp(static_cast<double>(cloud.fade), 0.0, 1.0);
    if (alpha <= 0) return;
    p.save();
    p.setOpacity(alpha * 0.96);
    p.setPen(Qt::NoPen);
    // All shaded discs go down before the first lit one, otherwise a puff's shade would darken its
    // neighbor's face. The shade reaches 1.14 r below the center and the lit disc 0.92 r, which
    // leaves a soft rim at the bottom and none at the top.
    for (const scene::CloudPuff& puff : cloud.puffs) {
        const QPointF c(cloud.center.x + puff.offset.x * unit, cloud.center.y + puff.offset.y * unit);
        const double r = std::max(0.0f, puff.radius) * unit;
        p.setBrush(shade);
        p.drawEllipse(c + QPointF(0, r * 0.14), r, r);
    }
    for (const scene::CloudPuff& puff : cloud.puffs) {
        const QPointF c(cloud.center.x + puff.offset.x * unit, cloud.center.y + puff.offset.y * unit);
        const double r = std::max(0.0f, puff.radius) * unit;
        QRadialGradient g(c - QPointF(r * 0.3, r * 0.4), r * 1.5);
        g.setColorAt(0, light.lighter(104));
        g.setColorAt(1, light);
        p.setBrush(g);
        p.drawEllipse(c, r * 0.92, r * 0.92);
    }
    // The glow is a white veil slightly wider than the puffs, at most 35 percent opaque, and it
    // fades along with the cloud.
    if (cloud.glow > 0.01f) {
        p.setOpacity(alpha * std::min(1.0f, cloud.glow) * 0.35);
        p.setBrush(Qt::white);
        for (const scene::CloudPuff& puff : cloud.puffs) {
            const QPointF c(cloud.center.x + puff.offset.x * unit, cloud.center.y + puff.offset.y * unit);
            p.drawEllipse(c, puff.radius * unit * 1.06, puff.radius * unit * 1.06);
        }
    }
    p.restore();
}

} // namespace

// Returns the kept picture when theme id and size match. The static hash has no lock, so calls
// must stay on one thread. A zero width or height is raised to 1 pixel, so the painter gets a real
// image.
QImage DemoMeadowPainter::backdrop(const scene::Simulation& scene, QSize size) {
    static QHash<QString, QImage> kept;
    const QString key = QString::fromStdString(scene.theme.id) + QString(":%1x%2").arg(size.width()).arg(size.height());
    if (auto found = kept.find(key); found != kept.end()) return *found;

    const scene::Theme& theme = scene.theme;
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double W = image.width(), H = image.height();
    // An exposure of 0 or less counts as unset and becomes 1, while a small positive one such as
    // 0.2 is raised to 0.5.
    const float exposure = theme.exposure > 0 ? std::max(0.5f, theme.exposure) : 1.0f;
    const double horizonY = std::clamp(horizon(scene), 0.15, 0.95) * H;
    QLinearGradient sky(0, 0, 0, horizonY);
    sky.setColorAt(0, srgb(theme.skyZenith, exposure));
    sky.setColorAt(1, srgb(theme.skyHorizon, exposure));
    // The sky runs 2 pixels past the horizon and the ground is painted over it, so no unpainted
    // seam shows at a fractional horizon.
    p.fillRect(QRectF(0, 0, W, horizonY + 2), sky);
    const bool snowy = theme.isFirstSnow();
    const QColor far = snowy ? QColor(226, 233, 240) : srgb(theme.hillGrass, exposure);
    const QColor near = snowy ? QColor(244, 247, 250) : srgb(theme.grassTip, exposure);
    QLinearGradient ground(0, horizonY, 0, H);
    ground.setColorAt(0, far);
    ground.setColorAt(1, near);
    p.fillRect(QRectF(0, horizonY, W, H - horizonY), ground);
    // Tufts and flowers, the same for every run.
    scene::SplitMix64 random(std::hash<std::string>{}(theme.id) ^ 0x5eedull);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 420; ++i) {
        const double v = random.unit();
        // Squaring v crowds the tufts toward the horizon, and their size grows with v, which gives
        // the look of distance. At v = 0.5 a tuft sits a quarter of the way down the ground with s
        // = 1.8 at a width of 560.
        const double y = horizonY + (H - horizonY) * v * v;
        const double x = random.unit() * W;
        const double s = (0.6 + 2.4 * v) * W / 560;
        QColor tuft = snowy ? QColor(205, 214, 224) : srgb(theme.grassRoot, exposure);
        tuft.setAlpha(110);
        p.setBrush(tuft);
        p.drawEllipse(QPointF(x, y), s * 1.6, s * 0.6);
        if (!snowy && random.unit() < 0.12) {
            p.setBrush(QColor(255, 246, 222, 200));
            p.drawEllipse(QPointF(x + s, y - s * 0.4), s * 0.45, s * 0.45);
        }
    }
    // Ending the painter first lets the cache and the caller share the pixels; Qt makes a deep
    // copy of an image that is still being painted.
    p.end();
    // The cache grows to nine pictures; the next miss empties it before inserting, so resizing
    // can't make it grow without bound.
    if (kept.size() > 8) kept.clear();
    kept.insert(key, image);
    return image;
}

void DemoMeadowPainter::draw(QPainter& p, const scene::Simulation& scene, QSizeF target) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRectF(QPointF(0, 0), target), backdrop(scene, target.toSize()));
    // From here on coordinates are scene points: a 560 x 386 scene on a 1120 x 772 target is
    // scaled by 2. Both sides of scene.size must be nonzero.
    p.scale(target.width() / scene.size.x, target.height() / scene.size.y);

    const bool snowy = scene.theme.isFirstSnow();
    const QColor light = snowy ? QColor(244, 247, 252) : QColor(255, 252, 246);
    const QColor shade = snowy ? QColor(196, 206, 222, 170) : QColor(214, 210, 220, 160);
    for (const scene::Cloud& cloud : scene.sky().clouds()) drawCloud(p, cloud, light, shade);

    struct Placed {
        const scene::Sheep* sheep;
        scene::Simulation::SheepSpot spot;
    };
    std::vector<Placed> placed;
    for (const std::shared_ptr<scene::Sheep>& sheep : scene.flock().sheep()) {
        if (!sheep || sheep->sheltered) continue;
        if (auto spot = scene.screenSpot(*sheep)) placed.push_back({sheep.get(), *spot});
    }
    // Greater depth comes first so that nearer sheep cover farther ones. The stable sort keeps
    // flock order at equal depth, so overlapping sheep don't swap places between frames.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.spot.depth > b.spot.depth; });
    for (const Placed& item : placed) drawSheep(p, scene, *item.sheep, item.spot);

    p.setPen(Qt::NoPen);
    for (const std::shared_ptr<scene::Blob>& blob : scene.sky().blobs()) {
        if (!blob) continue;
        // The floor of 0.05 on the scale keeps a shrinking piece from vanishing by size alone; its
        // alpha does the fading.
        const double r = std::max(0.0f, blob->radius) * 3.86 * std::max(0.05f, blob->scale);
        p.setOpacity(std::clamp(static_cast<double>(blob->alpha), 0.0, 1.0));
        QRadialGradient g(QPointF(blob->pos.x - r * 0.3, blob->pos.y - r * 0.4), r * 1.5);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, light.darker(104));
        p.setBrush(g);
        p.drawEllipse(QPointF(blob->pos.x, blob->pos.y), r, r);
    }
    // The loop leaves the last piece's opacity on the painter, which would otherwise carry over to
    // the snow.
    p.setOpacity(1);
    // Snow falls over the snowy meadow on the scene's own clock; the field is laid out for 560 x 386 points.
    if (snowy) {
        p.save();
        p.scale(scene.size.x / 560.0, scene.size.y / 386.0);
        WelcomePainter(p, scene.time).snowflakes();
        p.restore();
    }
    p.restore();
}

} // namespace fernlow::app
