/*
 * Paints the welcome pictures in code, without image files. paint() maps a name to a drawing
 * routine: the word mark, the guide, two theme posters, clouds, flower icons or a sheep portrait
 * whose look lookOf() reads from the name. flower() is shared by the icons and the sheep, and
 * petal() and leaf() serve it in turn. Shapes are drawn in painter order, later over earlier, and
 * helpers that move the painter or change its pen restore it. Angles are in radians, and since y
 * grows downwards a negative angle points up.
 */
#include "App/Art/WelcomeArtwork.h"

#include "App/Art/GalleryPoster.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Theme.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace fernlow::app {

namespace {

constexpr double pi = std::numbers::pi;

QColor rgbColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QColor mix(const QColor& a, const QColor& b, double t) {
    // The alpha comes from the first colour alone and is not blended.
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t), a.alphaF());
}

QColor flowerColor(scene::FlowerKind kind) {
    const auto c = scene::srgb(kind);
    return QColor::fromRgbF(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
}

QImage clear(int width, int height) {
    // A new QImage has uninitialised pixels, so it must be filled before anything is drawn on it.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A petal: an ellipse reaching from near the centre out to `length` along the angle.
void petal(QPainter& p, QPointF center, double angle, double length, double width, const QColor& color) {
    // The ellipse starts at 12% of the length, leaving a small gap around the centre. The pen is
    // the caller's, which lets a flower give its petals an edge. QPainter rotates in degrees,
    // hence the conversion.
    p.save();
    p.translate(center);
    p.rotate(angle * 180 / pi);
    p.setBrush(color);
    p.drawEllipse(QRectF(length * 0.12, -width / 2, length * 0.88, width));
    p.restore();
}

void leaf(QPainter& p, QPointF base, double angle, double length, const QColor& color) {
    // The leaf is built along the x axis from its base and then turned. The blade uses the
    // caller's pen; the midrib has its own, and restore() brings the caller's back.
    p.save();
    p.translate(base);
    p.rotate(angle * 180 / pi);
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(length * 0.3, -length * 0.42, length * 0.8, -length * 0.3, length, 0);
    path.cubicTo(length * 0.8, length * 0.3, length * 0.3, length * 0.42, 0, 0);
    p.setBrush(color);
    p.drawPath(path);
    p.setPen(QPen(color.darker(135), length * 0.05));
    p.drawLine(QPointF(0, 0), QPointF(length * 0.85, 0));
    p.setPen(Qt::NoPen);
    p.restore();
}

// A soft cloud of overlapping puffs, shaded a little towards its flat base.
QImage cloud(std::uint64_t seed) {
    const int width = 360, height = 280;
    QImage image = clear(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The same seed gives the same cloud on every call, provided the draws keep their number and
    // order.
    scene::SplitMix64 random(seed);
    const double base = height * 0.74;
    struct Puff {
        double x, y, r;
    };
    std::vector<Puff> puffs;
    const int count = 7;
    for (int i = 0; i < count; ++i) {
        const double u = (i + 0.5) / count;
        const double arch = std::sin(u * pi);
        // The arch makes the middle puffs larger: at i = 3, u is 0.5 and the radius 360 * 0.19 =
        // 68.4 before the random factor, against about 40 at the ends. The same arch lifts the
        // middle puffs higher above the base.
        const double r = width * (0.09 + 0.1 * arch) * (0.85 + 0.3 * random.unit());
        const double x = width * (0.14 + 0.72 * u) + (random.unit() - 0.5) * width * 0.05;
        puffs.push_back({x, base - r * (0.55 + 0.7 * arch), r});
    }
    // The shade first, slightly lower, then the lit puffs over it.
    for (const Puff& puff : puffs) {
        p.setBrush(QColor(206, 214, 228, 150));
        p.drawEllipse(QPointF(puff.x, puff.y + puff.r * 0.16), puff.r, puff.r);
    }
    // This needs its own loop, since in a single one each shade would fall on the lit puff before
    // it. The 0.94 radius leaves a rim of shade visible.
    for (const Puff& puff : puffs) {
        QRadialGradient light(QPointF(puff.x - puff.r * 0.3, puff.y - puff.r * 0.4), puff.r * 1.5);
        light.setColorAt(0, QColor(255, 255, 255));
        light.setColorAt(0.7, QColor(247, 249, 253));
        light.setColorAt(1, QColor(226, 232, 242));
        p.setBrush(light);
        p.drawEllipse(QPointF(puff.x, puff.y), puff.r * 0.94, puff.r * 0.94);
    }
    return image;
}

QImage logo() {
    QImage image = clear(816, 204);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font("Sans Serif");
    // A pixel size keeps the lettering in proportion to the fixed 816 by 204 canvas whatever the
    // device's resolution.
    font.setPixelSize(150);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::PercentageSpacing, 96);
    p.setFont(font);
    p.setPen(QColor::fromRgbF(0.19f, 0.36f, 0.28f));
    p.drawText(QRectF(0, 0, 816, 204), Qt::AlignCenter, QStringLiteral("Fernlow"));
    return image;
}

QImage guide() {
    QImage image = clear(1120, 772);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(560, 386);
    // A dotted trail from just under the cloud down to the grass, ending in an arrow head.
    p.setPen(Qt::NoPen);
    // The dots run from y = 276 to y = 446 while their alpha rises from 120 to 220, leading the
    // eye to the arrow head that starts at y = 478.
    for (int i = 0; i < 6; ++i) {
        const double y = centre.y() - 110 + i * 34;
        p.setBrush(QColor(255, 255, 255, 120 + 20 * i));
        p.drawEllipse(QPointF(centre.x(), y), 6.5, 6.5);
    }
    QPainterPath head;
    head.moveTo(centre.x() - 26, centre.y() + 92);
    head.lineTo(centre.x() + 26, centre.y() + 92);
    head.lineTo(centre.x(), centre.y() + 128);
    head.closeSubpath();
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow is the same path moved 4 pixels down, so it must be drawn before the white head.
    p.drawPath(head.translated(0, 4));
    p.setBrush(QColor(255, 255, 255, 240));
    p.drawPath(head);
    // The fingertip that holds the piece of cloud.
    p.setBrush(QColor(0, 0, 0, 36));
    p.drawEllipse(QPointF(centre.x(), centre.y() - 146), 24, 24);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(QPointF(centre.x(), centre.y() - 150), 22, 22);
    p.setPen(QPen(QColor(255, 255, 255, 200), 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(centre.x(), centre.y() - 150), 36, 36);
    return image;
}

QImage flowerIcon(int index) {
    QImage image = clear(96, 96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        // No flower: an empty ring with a stroke through it.
        p.setPen(QPen(QColor(150, 156, 150), 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(48, 48), 28, 28);
        p.drawLine(QPointF(28, 68), QPointF(68, 28));
        return image;
    }
    // Index 0 means no flower, so icons 1 to 8 stand for raw values 0 to 7. The result is
    // dereferenced unchecked; paint() admits only the digits 0 to 8, and each of those raw values
    // must have a kind.
    WelcomeArtwork::flower(p, *scene::flowerKindFromRawValue(index - 1), QPointF(48, 48), 40);
    return image;
}

} // namespace

void WelcomeArtwork::flower(QPainter& p, scene::FlowerKind kind, QPointF c, double r) {
    using scene::FlowerKind;
    // The caller's pen and brush come back at the end, so a flower can be drawn in the middle of a
    // larger picture. There is no default case: a new kind needs its own, or nothing is drawn for
    // it.
    p.save();
    p.setPen(Qt::NoPen);
    const QColor color = flowerColor(kind);
    const QColor heart(255, 206, 84);
    switch (kind) {
    case FlowerKind::blueStar:
        // Starting at -pi / 2 points the first petal straight up; the others follow at steps of 72
        // degrees.
        for (int i = 0; i < 5; ++i) petal(p, c, -pi / 2 + i * 2 * pi / 5, r, r * 0.42, color);
        p.setBrush(QColor(255, 244, 200));
        p.drawEllipse(c, r * 0.16, r * 0.16);
        break;
    case FlowerKind::pinkFive:
        // At 0.7 r these petals overlap into a round bloom, whereas the star's 0.42 r leaves gaps
        // between them.
        for (int i = 0; i < 5; ++i) petal(p, c, -pi / 2 + i * 2 * pi / 5, r * 0.95, r * 0.7, color);
        p.setBrush(QColor(255, 226, 150));
        p.drawEllipse(c, r * 0.2, r * 0.2);
        break;
    case FlowerKind::purpleBells:
        // The leaf comes first so that the bells lie over it.
        leaf(p, c + QPointF(-r * 0.1, r * 0.9), -pi * 0.42, r * 1.1, QColor(110, 170, 110));
        for (int i = 0; i < 3; ++i) {
            // The bells stand at -0.55 r, 0 and 0.55 r, with the middle one raised by a further
            // 0.3 r.
            const QPointF b = c + QPointF(-r * 0.55 + i * r * 0.55, -r * 0.2 + (i == 1 ? -r * 0.3 : 0));
            QPainterPath bell;
            bell.moveTo(b + QPointF(-r * 0.26, r * 0.22));
            bell.cubicTo(b + QPointF(-r * 0.3, -r * 0.32), b + QPointF(r * 0.3, -r * 0.32), b + QPointF(r * 0.26, r * 0.22));
            bell.quadTo(b + QPointF(0, r * 0.34), b + QPointF(-r * 0.26, r * 0.22));
            p.setBrush(color);
            p.drawPath(bell);
        }
        break;
    case FlowerKind::orangeDaisy:
        for (int i = 0; i < 12; ++i) petal(p, c, i * pi / 6, r, r * 0.3, color);
        p.setBrush(QColor(190, 100, 30));
        p.drawEllipse(c, r * 0.26, r * 0.26);
        break;
    case FlowerKind::mintLeaves:
        leaf(p, c + QPointF(0, r * 0.5), -pi * 0.75, r * 0.95, color);
        leaf(p, c + QPointF(0, r * 0.5), -pi * 0.25, r * 0.95, color.darker(112));
        break;
    case FlowerKind::redTulip: {
        leaf(p, c + QPointF(0, r * 0.95), -pi * 0.6, r * 0.8, QColor(100, 165, 95));
        QPainterPath cup;
        // The rim zigzags through three tips and two notches, then two mirrored curves meet at the
        // bottom and lead back to the first tip, which closes the cup.
        cup.moveTo(c + QPointF(-r * 0.5, -r * 0.55));
        cup.lineTo(c + QPointF(-r * 0.22, -r * 0.25));
        cup.lineTo(c + QPointF(0, -r * 0.62));
        cup.lineTo(c + QPointF(r * 0.22, -r * 0.25));
        cup.lineTo(c + QPointF(r * 0.5, -r * 0.55));
        cup.cubicTo(c + QPointF(r * 0.56, r * 0.2), c + QPointF(r * 0.3, r * 0.42), c + QPointF(0, r * 0.42));
        cup.cubicTo(c + QPointF(-r * 0.3, r * 0.42), c + QPointF(-r * 0.56, r * 0.2), c + QPointF(-r * 0.5, -r * 0.55));
        p.setBrush(color);
        p.drawPath(cup);
        break;
    }
    case FlowerKind::chamomile:
        // White petals need an edge to show on pale wool and paper.
        p.setPen(QPen(QColor(196, 190, 170), std::max(0.6, r * 0.05)));
        for (int i = 0; i < 14; ++i) petal(p, c, i * pi / 7, r, r * 0.26, QColor(255, 252, 240));
        // The edge pen has to be taken off before the heart is drawn, or the heart would be
        // outlined too. Its width is 2 on an icon of radius 40, and the 0.6 minimum applies below
        // radius 12.
        p.setPen(Qt::NoPen);
        p.setBrush(heart);
        p.drawEllipse(c, r * 0.3, r * 0.3);
        break;
    case FlowerKind::clover:
        for (int i = 0; i < 4; ++i) {
            // The lobes sit on the diagonals, and opposite lobes share a shade because i % 2
            // alternates around the ring.
            const double a = pi / 4 + i * pi / 2;
            p.setBrush(i % 2 ? color : color.darker(108));
            p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * r * 0.45, r * 0.42, r * 0.42);
        }
        break;
    }
    p.restore();
}

std::optional<scene::SheepLook> WelcomeArtwork::lookOf(const std::string& portrait) {
    // The name is the letter a and three digits for wool, flower and scarf: "a231" is wool 2,
    // flower raw value 2 and a scarf, while a flower digit of 0 means none. Characters that are
    // not digits give values outside 0 to 9 and fail the range checks below.
    if (portrait.size() != 4 || portrait[0] != 'a') return {};
    const int wool = portrait[1] - '0', flower = portrait[2] - '0', scarf = portrait[3] - '0';
    if (wool < 0 || wool > 7 || flower < 0 || flower > 8 || (scarf != 0 && scarf != 1)) return {};
    std::optional<scene::FlowerKind> kind;
    if (flower > 0) kind = scene::flowerKindFromRawValue(flower - 1);
    // The wool is dereferenced unchecked, so each value from 0 to 7 must map to a wool.
    return scene::SheepLook(*scene::woolFromRawValue(wool), kind, scarf == 1);
}

QImage WelcomeArtwork::sheep(const scene::SheepLook& look) {
    const int width = 864, height = 672;
    QImage image = clear(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The sheep is measured in w, about 363 pixels here, so its proportions survive a change of
    // canvas size. The ground line is at y = 582, and heights are subtracted from it.
    const double w = width / 2.38;
    const double ground = height * 388.0 / 448.0;
    const double cx = width / 2.0;
    const QColor wool = rgbColor(look.woolColor());
    // Shade and face are both mixed from the wool colour, so they follow any wool; the face keeps
    // a fifth of it.
    const QColor shade = mix(wool, QColor(90, 84, 96), 0.32);
    const QColor face = mix(wool, QColor(58, 48, 46), 0.8);

    // Legs, the far pair a little darker.
    const double legTop = ground - 0.3 * w;
    for (int i = 0; i < 4; ++i) {
        // The offsets from the middle are -0.34, -0.14, 0.06 and 0.26 w, and the legs at even
        // positions are the darker ones. They are drawn before the fleece, which covers their
        // tops.
        const double x = cx + (-0.34 + i * 0.2) * w;
        p.setBrush(i % 2 ? face : face.darker(115));
        p.drawRoundedRect(QRectF(x - 0.045 * w, legTop, 0.09 * w, ground - legTop), 0.04 * w, 0.04 * w);
    }
    // The fleece: a ring of curls around an oval body, lit from the upper right.
    const QPointF body(cx - 0.04 * w, ground - 0.55 * w);
    const double rx = 0.5 * w, ry = 0.3 * w;
    QRadialGradient fleece(body + QPointF(0.18 * w, -0.2 * w), 0.9 * w);
    fleece.setColorAt(0, wool.lighter(108));
    fleece.setColorAt(0.6, wool);
    fleece.setColorAt(1, shade);
    p.setBrush(fleece);
    const int curls = 16;
    for (int i = 0; i < curls; ++i) {
        const double a = i * 2 * pi / curls;
        // The sine varies the curl size by up to 12% without random numbers, so the same look
        // gives the same outline.
        const double curl = 0.15 * w * (1 + 0.12 * std::sin(i * 2.3));
        p.drawEllipse(body + QPointF(std::cos(a) * rx, std::sin(a) * ry), curl, curl);
    }
    // The oval fills the middle that the ring of curls leaves open.
    p.drawEllipse(body, rx * 1.02, ry * 1.1);

    // The head, turned towards the viewer's right.
    const QPointF head(cx + 0.47 * w, ground - 0.7 * w);
    p.save();
    // Up to restore(), coordinates are relative to the centre of the tilted head. The ears go
    // first so that the face covers their inner ends.
    p.translate(head);
    p.rotate(-14);
    p.setBrush(face.darker(108));
    p.drawEllipse(QPointF(-0.2 * w, -0.02 * w), 0.13 * w, 0.06 * w);
    p.drawEllipse(QPointF(0.19 * w, -0.04 * w), 0.12 * w, 0.055 * w);
    p.setBrush(face);
    p.drawEllipse(QPointF(0, 0.04 * w), 0.16 * w, 0.2 * w);
    p.setBrush(QColor(250, 246, 236));
    p.drawEllipse(QPointF(-0.065 * w, 0.02 * w), 0.03 * w, 0.034 * w);
    p.drawEllipse(QPointF(0.065 * w, 0.02 * w), 0.03 * w, 0.034 * w);
    p.setBrush(QColor(30, 24, 24));
    // Both pupils sit 0.005 w to the right of their eyes' centres, which turns the gaze the way
    // the head faces.
    p.drawEllipse(QPointF(-0.06 * w, 0.026 * w), 0.017 * w, 0.021 * w);
    p.drawEllipse(QPointF(0.07 * w, 0.026 * w), 0.017 * w, 0.021 * w);
    p.setBrush(QColor(240, 160, 160, 120));
    p.drawEllipse(QPointF(-0.1 * w, 0.11 * w), 0.03 * w, 0.018 * w);
    p.drawEllipse(QPointF(0.1 * w, 0.11 * w), 0.03 * w, 0.018 * w);
    // A tuft of fleece on the crown.
    p.setBrush(fleece);
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF((-0.07 + i * 0.07) * w, -0.15 * w), 0.07 * w, 0.065 * w);
    p.restore();

    if (look.scarf) {
        const QColor scarf = rgbColor(look.scarfColor());
        // The scarf follows the head so that it lies over the neck. It has its own tilted frame,
        // and the restore() below returns to picture coordinates for the flower.
        p.save();
        p.translate(cx + 0.36 * w, ground - 0.52 * w);
        p.rotate(-18);
        QLinearGradient band(0, -0.06 * w, 0, 0.06 * w);
        band.setColorAt(0, scarf.lighter(112));
        band.setColorAt(1, scarf.darker(112));
        p.setBrush(band);
        p.drawRoundedRect(QRectF(-0.2 * w, -0.055 * w, 0.4 * w, 0.11 * w), 0.05 * w, 0.05 * w);
        QPainterPath tail;
        tail.moveTo(-0.06 * w, 0.03 * w);
        tail.lineTo(0.04 * w, 0.03 * w);
        tail.lineTo(0.02 * w, 0.24 * w);
        tail.lineTo(-0.1 * w, 0.22 * w);
        tail.closeSubpath();
        p.setBrush(scarf.darker(106));
        p.drawPath(tail);
        p.restore();
    }
    // Drawn last so that nothing covers it, at about (657, 255) with a radius of about 31 pixels.
    if (look.flower) flower(p, *look.flower, QPointF(cx + 0.62 * w, ground - 0.9 * w), 0.085 * w);
    return image;
}

std::optional<QImage> WelcomeArtwork::paint(const std::string& name) {
    if (name == "logo") return logo();
    if (name == "guide") return guide();
    // Both posters have the same size as the guide picture, 1120 by 772.
    if (name == "green") return GalleryPoster::paint(scene::Theme::golden(), QSize(1120, 772));
    if (name == "snow") return GalleryPoster::paint(scene::Theme::firstSnow(), QSize(1120, 772));
    // The fixed seeds give each cloud its own shape, the same on every run.
    if (name == "cloud1") return cloud(11);
    if (name == "cloud2") return cloud(23);
    if (name == "cloud3") return cloud(37);
    // The length check leaves room for a single digit. A name such as "flower9" falls through to
    // lookOf(), which rejects it by its length, so the result is none.
    if (name.size() == 7 && name.starts_with("flower") && name[6] >= '0' && name[6] <= '8') return flowerIcon(name[6] - '0');
    if (auto look = lookOf(name)) return sheep(*look);
    return {};
}

} // namespace fernlow::app
