/*
 * Draws a sheep in its outfit with QPainter and hands out rendered portraits once they arrive. A
 * call to picture answers from the cache of renderings, or starts one rendering per look and
 * returns the drawing meanwhile. The renderer's answer comes back into the shared state, is cached
 * and wakes those who waited, who can then ask again. Renderings made by gpuRenderer pass through
 * fit, so their sheep stands where draw puts its own. The state has no lock, so calls and answers
 * belong on one thread.
 */
#include "App/Portraits/SheepPortraitPainter.h"

#include "App/Portraits/SheepShapes.h"

#include "Platform/RunLoop.h"
#include "Render/Portraits/CustomPortraits.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fernlow::app {

namespace {

// A small least-recently-used cache of pictures by key.
class PictureCache {
public:
    // Moves a hit to the front, which is what makes the back of the list the least recently used.
    // The pointer leads into the list and holds only until keep or clear drops the entry, so
    // callers copy the image at once.
    const QImage* find(const std::string& key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first != key) continue;
            entries_.splice(entries_.begin(), entries_, it);
            return &entries_.front().second;
        }
        return nullptr;
    }
    void keep(const std::string& key, QImage image) {
        // An entry of the same key goes first, so the list never holds a key twice and the limit
        // counts different looks.
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == key) {
                entries_.erase(it);
                break;
            }
        }
        entries_.emplace_front(key, std::move(image));
        while (entries_.size() > SheepPortraitPainter::cacheLimit) entries_.pop_back();
    }
    void clear() { entries_.clear(); }

private:
    std::list<std::pair<std::string, QImage>> entries_;
};

struct State {
    SheepPortraitPainter::Renderer renderer;
    PictureCache rendered;
    PictureCache drawn;
    // Looks whose rendering runs, with who waits for it; a generation drops answers of a reset.
    std::map<std::string, std::vector<std::function<void()>>> waiting;
    std::uint64_t generation = 0;
};

State& state() {
    // Made at first use and never deleted, so it stays valid even while static objects are being
    // destroyed at exit.
    static State* s = new State();
    return *s;
}

QColor rgb(std::uint32_t value) { return QColor::fromRgb(QRgb(0xFF000000u | value)); }

void puff(QPainter& p, const QPointF& centre, double radius, const QColor& wool) {
    // The light sits up and left of the centre, about 0.53 radii away. The opposite rim is thus
    // about 1.53 radii from it, past the gradient's 1.35, and takes the darkest tone in full. The
    // pen is the caller's; draw has it off.
    QRadialGradient shade(centre + QPointF(-radius * 0.35, -radius * 0.4), radius * 1.35);
    shade.setColorAt(0, wool.lighter(112));
    shade.setColorAt(0.7, wool);
    shade.setColorAt(1, wool.darker(118));
    p.setBrush(shade);
    p.drawEllipse(centre, radius, radius);
}

void flowerOn(QPainter& p, const QPointF& centre, double size, scene::FlowerKind kind) {
    const auto colour = scene::srgb(kind);
    const QColor petal = QColor::fromRgbF(static_cast<float>(colour[0]), static_cast<float>(colour[1]),
                                          static_cast<float>(colour[2]));
    p.setPen(QPen(petal.darker(125), size * 0.06));
    p.setBrush(petal);
    for (int k = 0; k < 5; ++k) {
        // Five petals 72 degrees apart, the first straight up at -90 degrees. At size 40 their
        // centres lie 16.8 from the middle.
        const double a = k * 2 * M_PI / 5 - M_PI / 2;
        p.drawEllipse(centre + QPointF(std::cos(a), std::sin(a)) * size * 0.42, size * 0.3, size * 0.3);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0xF4C351));
    p.drawEllipse(centre, size * 0.22, size * 0.22);
}

} // namespace

void SheepPortraitPainter::setRenderer(Renderer renderer) { state().renderer = std::move(renderer); }

SheepPortraitPainter::Renderer SheepPortraitPainter::gpuRenderer() {
    return [](const scene::SheepLook& look, std::function<void(std::optional<QImage>)> done) {
        if (!platform::RunLoop::hasMain()) {
            done(std::nullopt);
            return;
        }
        platform::RunLoop* loop = &platform::RunLoop::main();
        auto answer = std::make_shared<std::function<void(std::optional<QImage>)>>(std::move(done));
        render::CustomPortraits::shared().image(
            look, {}, [loop, answer](std::optional<render::PortraitImage> portrait) {
                // Stays empty for a missing portrait or one whose bytes do not match its size; 864
                // by 672 needs 2,322,432 of them. The empty answer is posted too, since picture
                // clears its waiting entry only when an answer comes.
                std::optional<QImage> image;
                if (portrait && portrait->width > 0 && portrait->height > 0 &&
                    portrait->rgba.size() == static_cast<std::size_t>(portrait->width) * portrait->height * 4) {
                    // The bitmap is copied out, since the portrait's bytes die with this call.
                    image = fit(QImage(portrait->rgba.data(), portrait->width, portrait->height, portrait->width * 4,
                                       QImage::Format_RGBA8888_Premultiplied));
                }
                loop->post([answer, image = std::move(image)]() mutable { (*answer)(std::move(image)); });
            });
    };
}

QImage SheepPortraitPainter::picture(const scene::SheepLook& look, std::function<void()> ready) {
    State& s = state();
    const std::string key = render::CustomPortraits::key(look);
    if (const QImage* image = s.rendered.find(key)) return *image;
    if (s.renderer) {
        auto found = s.waiting.find(key);
        if (found != s.waiting.end()) {
            if (ready) found->second.push_back(std::move(ready));
        } else {
            std::vector<std::function<void()>> waiters;
            if (ready) waiters.push_back(std::move(ready));
            // The entry is made before the renderer is called, because a renderer may answer
            // within the call, as gpuRenderer does without a main loop; such an answer would
            // otherwise find no entry. While the entry stands, further asks for the look only join
            // the waiters.
            s.waiting.emplace(key, std::move(waiters));
            const std::uint64_t generation = s.generation;
            s.renderer(look, [key, generation](std::optional<QImage> image) {
                State& now = state();
                if (now.generation != generation) return;
                auto entry = now.waiting.find(key);
                if (entry == now.waiting.end()) return;
                std::vector<std::function<void()>> waiters = std::move(entry->second);
                // The entry goes before the answer is judged, so after a failure the next ask
                // starts a new rendering. The waiters were moved out first, as one of them may
                // call picture and change the map.
                now.waiting.erase(entry);
                if (!image || image->isNull()) return;
                // Kept before the waiters run, so a waiter that asks for the picture again gets
                // the rendering.
                now.rendered.keep(key, std::move(*image));
                for (const auto& waiter : waiters) waiter();
            });
        }
    }
    return drawing(look);
}

QImage SheepPortraitPainter::drawing(const scene::SheepLook& look) {
    State& s = state();
    const std::string key = render::CustomPortraits::key(look);
    if (const QImage* image = s.drawn.find(key)) return *image;
    // Drawn at half the studio's size: the panels show portraits of at most about 300 points.
    QImage image(pictureWidth / 2, pictureHeight / 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        draw(p, QRectF(0, 0, image.width(), image.height()), look);
    }
    s.drawn.keep(key, image);
    return image;
}

void SheepPortraitPainter::draw(QPainter& p, const QRectF& rect, const scene::SheepLook& look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // From here all coordinates are those of the 864 by 672 picture; a 432 by 336 rectangle gives
    // a scale of 0.5 both ways.
    p.scale(rect.width() / pictureWidth, rect.height() / pictureHeight);
    const QColor wool = rgb(look.woolColor());
    const QColor face = rgb(0x5B4A42);
    const QColor hoof = rgb(0x3E332E);

    // Shadow on the ground, then legs, then the fleece, the scarf, the head and the flower.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 50, 30, 40));
    p.drawEllipse(QPointF(432, 556), 150, 18);
    p.setBrush(hoof);
    for (double x : {372.0, 408.0, 456.0, 492.0}) p.drawRoundedRect(QRectF(x - 13, 470, 26, 86), 12, 12);

    constexpr int puffs = 14;
    for (int i = 0; i < puffs; ++i) {
        const double a = i * 2 * M_PI / puffs;
        puff(p, QPointF(432 + 128 * std::cos(a), 410 + 78 * std::sin(a)), 60, wool);
    }
    // The large puff comes last and covers the inner parts of the ring, whose outer edges stay as
    // the curly outline.
    puff(p, QPointF(432, 410), 120, wool);

    if (look.scarf) {
        const QColor scarf = rgb(look.scarfColor());
        p.setBrush(scarf);
        p.setPen(QPen(scarf.darker(120), 3));
        p.drawRoundedRect(QRectF(356, 372, 152, 36), 18, 18);
        QPainterPath tail;
        tail.moveTo(468, 396);
        tail.lineTo(500, 470);
        tail.lineTo(474, 476);
        tail.lineTo(448, 400);
        tail.closeSubpath();
        p.drawPath(tail);
        p.setPen(Qt::NoPen);
    }

    // Ears, face, the wool on the head and the eyes.
    p.setBrush(face);
    SheepShapes::ears(p, QPointF(356, 318), QPointF(508, 318), 28, QSizeF(34, 16));
    p.drawEllipse(QPointF(432, 332), 62, 70);
    for (int i = 0; i < 5; ++i) puff(p, QPointF(384 + i * 24, 266 + (i % 2) * 8), 30, wool);
    p.setBrush(QColor(28, 22, 20));
    p.drawEllipse(QPointF(408, 334), 9, 10);
    p.drawEllipse(QPointF(456, 334), 9, 10);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(411, 330), 3, 3);
    p.drawEllipse(QPointF(459, 330), 3, 3);
    p.setBrush(QColor(236, 150, 150, 200));
    p.drawEllipse(QPointF(432, 370), 12, 7);

    if (look.flower) flowerOn(p, QPointF(486, 258), 40, *look.flower);
    p.restore();
}

QImage SheepPortraitPainter::fit(const QImage& rendered) {
    const QImage source = rendered.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The bounds start inside out, so a picture with no pixel above the alpha threshold leaves
    // right below left and is returned with nothing moved.
    int left = source.width(), right = -1, top = source.height(), bottom = -1;
    for (int y = 0; y < source.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            if (qAlpha(row[x]) <= 8) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left || bottom < top) return source;
    // The drawings' sheep stand in this box of the 864 by 672 picture.
    const double sx = double(source.width()) / pictureWidth;
    const double sy = double(source.height()) / pictureHeight;
    const QRectF box(270 * sx, 190 * sy, 324 * sx, 370 * sy);
    const QRectF content(left, top, right - left + 1, bottom - top + 1);
    // The smaller ratio keeps the sheep's shape and fits it into the box, standing on the box's
    // bottom edge. At full size a sheep of 100 by 100 pixels gives min(3.24, 3.7) = 3.24, so it is
    // drawn 324 by 324 with its feet at y 560.
    const double scale = std::min(box.width() / content.width(), box.height() / content.height());
    const QSizeF size = content.size() * scale;
    const QRectF target(box.center().x() - size.width() / 2, box.bottom() - size.height(), size.width(),
                        size.height());
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, source, content);
    p.end();
    return out;
}

void SheepPortraitPainter::reset() {
    State& s = state();
    s.rendered.clear();
    s.drawn.clear();
    s.waiting.clear();
    // An answer still under way carries the old number and is dropped, even if the same look has
    // been asked for again since.
    ++s.generation;
}

} // namespace fernlow::app
