/*
 * Animates and paints the ring's drops and titles. A change in the model calls follow, which gives
 * the springs new targets and starts a run loop timer; tick steps the springs, asks for a repaint
 * and cancels the timer once they have all settled. paintEvent and footprint read the moving
 * values through drop and work out disc and capsule sizes separately, so a change to a size or a
 * cut-off in one must be made in the other. The view holds the model's onChange from construction
 * to destruction.
 */
#include "Wallpaper/Ring/SheepRingView.h"

#include "SceneBase/Motion.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>

namespace fernlow::wallpaper {

namespace {

constexpr double pi = std::numbers::pi;
// Springs are stepped in slices no longer than this, so that stiff ones stay stable at any frame rate.
constexpr double slice = 1.0 / 240;

// 12.5 view points tall, whatever the screen's dots per inch: the ring is measured in view points throughout.
QFont labelFont() {
    // Qt turns points into pixels by dpi / 72, and the factor 72 / dpi cancels that: at 96 dpi the
    // font is set to 9.375 points and comes out 12.5 units tall. With no screen or a dpi of zero,
    // 96 stands in, so nothing is divided by zero.
    QFont font = QApplication::font();
    QScreen* screen = QGuiApplication::primaryScreen();
    double dpi = screen && screen->logicalDotsPerInch() > 0 ? screen->logicalDotsPerInch() : 96;
    font.setPointSizeF(12.5 * 72 / dpi);
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor colour(const std::array<double, 3>& rgb, double alpha) {
    // A spring can overshoot its target, and fromRgbF gives an invalid colour for an alpha outside
    // 0 to 1, hence the clamp.
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]),
                            static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

QPainterPath heart() {
    QPainterPath p;
    p.moveTo(0, 0.8);
    p.cubicTo(-1.1, 0.05, -0.95, -0.85, -0.45, -0.8);
    p.cubicTo(-0.15, -0.78, 0, -0.5, 0, -0.4);
    p.cubicTo(0, -0.5, 0.15, -0.78, 0.45, -0.8);
    p.cubicTo(0.95, -0.85, 1.1, 0.05, 0, 0.8);
    return p;
}

QPainterPath sun(double core) {
    QPainterPath p;
    p.addEllipse(QPointF(0, 0), core, core);
    // Eight dots, 45 degrees apart, stand for the rays. They reach from 0.67 to 0.93, so a core of
    // up to 0.67 stays clear of them and the whole stays inside the box.
    for (int i = 0; i < 8; ++i) {
        double a = i * pi / 4;
        QPainterPath ray;
        ray.addEllipse(QPointF(0.8 * std::cos(a), 0.8 * std::sin(a)), 0.13, 0.13);
        p = p.united(ray);
    }
    return p;
}

// Our own glyphs for the item symbols, in a box from -1 to 1 with y down. Filled shapes, drawn in one ink.
QPainterPath glyph(std::string_view symbol, double& strokeWidth) {
    // Zero tells drawGlyph to fill the path. A branch that builds open lines must either set a
    // width here or turn the lines into outlines itself.
    strokeWidth = 0;
    QPainterPath p;
    if (symbol == "leaf.fill") {
        p.moveTo(-0.75, 0.75);
        p.cubicTo(-0.85, -0.3, -0.1, -0.85, 0.8, -0.8);
        p.cubicTo(0.85, 0.1, 0.3, 0.85, -0.75, 0.75);
    } else if (symbol == "arrow.up.forward") {
        strokeWidth = 0.24;
        p.moveTo(-0.6, 0.6);
        p.lineTo(0.6, -0.6);
        p.moveTo(-0.15, -0.6);
        p.lineTo(0.6, -0.6);
        p.lineTo(0.6, 0.15);
    } else if (symbol == "heart.fill") {
        p = heart();
    } else if (symbol == "moon.zzz.fill") {
        QPainterPath disc, bite;
        disc.addEllipse(QPointF(-0.15, 0.15), 0.7, 0.7);
        bite.addEllipse(QPointF(0.2, -0.15), 0.55, 0.55);
        p = disc.subtracted(bite);
        QPainterPath z;
        z.moveTo(0.35, -0.9);
        z.lineTo(0.85, -0.9);
        z.lineTo(0.35, -0.45);
        z.lineTo(0.85, -0.45);
        // The z is an open line while the moon is filled, so its stroke is made into an outline
        // that the same brush can fill.
        QPainterPathStroker stroker;
        stroker.setWidth(0.14);
        p = p.united(stroker.createStroke(z));
    } else if (symbol == "bolt.fill") {
        p.moveTo(0.2, -0.95);
        p.lineTo(-0.6, 0.1);
        p.lineTo(-0.05, 0.1);
        p.lineTo(-0.25, 0.95);
        p.lineTo(0.6, -0.15);
        p.lineTo(0.05, -0.15);
        p.closeSubpath();
    } else if (symbol == "sun.max.fill") {
        p = sun(0.42);
    } else if (symbol == "drop.fill") {
        p.moveTo(0, -0.9);
        p.cubicTo(0.35, -0.35, 0.65, 0, 0.65, 0.3);
        p.cubicTo(0.65, 0.7, 0.35, 0.9, 0, 0.9);
        p.cubicTo(-0.35, 0.9, -0.65, 0.7, -0.65, 0.3);
        p.cubicTo(-0.65, 0, -0.35, -0.35, 0, -0.9);
    } else if (symbol == "cloud.fill") {
        // With the default odd-even rule the overlaps of the circles and the bar would be holes;
        // simplified then merges them into one outline.
        p.setFillRule(Qt::WindingFill);
        p.addEllipse(QPointF(-0.45, 0.2), 0.42, 0.42);
        p.addEllipse(QPointF(0.05, -0.1), 0.55, 0.55);
        p.addEllipse(QPointF(0.5, 0.22), 0.4, 0.4);
        p.addRoundedRect(QRectF(-0.85, 0.1, 1.75, 0.52), 0.26, 0.26);
        p = p.simplified();
    } else if (symbol == "pencil.and.scribble") {
        p.moveTo(0.55, -0.9);
        p.lineTo(0.9, -0.55);
        p.lineTo(-0.05, 0.4);
        p.lineTo(-0.5, 0.5);
        p.lineTo(-0.4, 0.05);
        p.closeSubpath();
        QPainterPath scribble;
        scribble.moveTo(-0.9, 0.85);
        scribble.cubicTo(-0.6, 0.55, -0.4, 1.0, -0.1, 0.75);
        scribble.cubicTo(0.15, 0.55, 0.35, 0.95, 0.7, 0.75);
        QPainterPathStroker stroker;
        stroker.setWidth(0.13);
        stroker.setCapStyle(Qt::RoundCap);
        p = p.united(stroker.createStroke(scribble));
    } else {
        // An unknown symbol becomes a plain dot, so its drop is not left empty.
        p.addEllipse(QPointF(0, 0), 0.5, 0.5);
    }
    return p;
}

void drawGlyph(QPainter& painter, std::string_view symbol, QPointF at, double size, const QColor& ink) {
    double stroke = 0;
    QPainterPath path = glyph(symbol, stroke);
    painter.save();
    painter.translate(at);
    // The glyph box is two units wide, so half the size scales it to the full size. The pen grows
    // with it: at size 18.7 the arrow's 0.24 becomes about 2.2 points.
    painter.scale(size / 2, size / 2);
    if (stroke > 0) {
        QPen pen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
    }
    painter.drawPath(path);
    painter.restore();
}

} // namespace

// One step of a damped spring of unit mass. A response of 0.5 with damping 1 gives a stiffness of
// about 158 and a damping of about 25.1, which is twice the root of the stiffness: critical
// damping, without overshoot. The velocity is updated first and the value moves by the new
// velocity; the other order would add energy to the swing.
void SheepRingView::Value::step(double dt) {
    double response = std::max(spring.response, 0.001);
    double stiffness = std::pow(2 * pi / response, 2);
    double damping = 4 * pi * spring.damping / response;
    velocity += (stiffness * (target - value) - damping * velocity) * dt;
    value += velocity * dt;
}

bool SheepRingView::Value::settled() const {
    // Both tests are needed: a spring that swings through its target is near it for a moment but
    // still fast.
    return std::fabs(target - value) < 0.001 && std::fabs(velocity) < 0.01;
}

bool SheepRingView::clearGlass() {
    static const bool clear = [] {
        const char* value = std::getenv("WENDLE_RING_GLASS");
        // An unset variable counts as clear, and the null test must come first, since a
        // string_view cannot be made from null.
        return !(value && std::string_view(value) == "regular");
    }();
    return clear;
}

RingLabels::Measure SheepRingView::titleMeasure() {
    // Font metrics need a QApplication. Without one, a title of five letters is taken as 37.5 by
    // 16. The choice is made when the measure is requested, not when it is used.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return [](const std::string& text) {
            return Point{7.5 * static_cast<double>(QString::fromStdString(text).size()), 16};
        };
    }
    return [](const std::string& text) {
        QFontMetricsF metrics(labelFont());
        return Point{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
    };
}

SheepRingView::SheepRingView(std::shared_ptr<SheepRingModel> model, double side, platform::RunLoop& loop,
                             QWidget* parent)
    : QWidget(parent), model_(std::move(model)), side_(side), loop_(loop) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Places and scales start at rest on the model's present pose, so the first change moves on
    // from there. The glyph, tint and label stay at 0 until follow gives them targets, so nothing
    // is visible before the first onChange.
    for (const Choice& choice : model_->choices) {
        SheepRingModel::Pose pose = model_->pose(choice);
        Animated a;
        a.x.value = a.x.target = pose.offset.x;
        a.y.value = a.y.target = pose.offset.y;
        a.scale.value = a.scale.target = pose.scale;
        drops_.emplace(choice, a);
    }
    model_->onChange = [this](SheepRingModel::Spring spring) { follow(spring); };
}

SheepRingView::~SheepRingView() {
    // Both callbacks capture this, and the shared model and the loop may outlive the view.
    model_->onChange = nullptr;
    if (timer_ != platform::RunLoop::noTimer) loop_.cancel(timer_);
}

SheepRingView::Drop SheepRingView::drop(const Choice& choice) const {
    auto found = drops_.find(choice);
    // An unknown choice gives a drop of scale 0, which paintEvent and footprint skip.
    if (found == drops_.end()) return {};
    const Animated& a = found->second;
    return {{a.x.value, a.y.value}, a.scale.value, a.glyph.value, a.tint.value, a.label.value};
}

void SheepRingView::follow(SheepRingModel::Spring spring) {
    std::optional<Point> label = model_->labelOffset();
    for (const Choice& choice : model_->choices) {
        SheepRingModel::Pose pose = model_->pose(choice);
        // aim changes only the target and the spring. The value and velocity carry on, so a new
        // target in mid-flight bends the motion instead of making it jump.
        Animated& a = drops_[choice];
        a.x.aim(pose.offset.x, spring);
        a.y.aim(pose.offset.y, spring);
        a.scale.aim(pose.scale, spring);
        a.glyph.aim(pose.visible ? 1 : 0, spring);
        a.tint.aim(pose.tinted ? 1 : 0, spring);
        // A title shows only with both a label offset and the highlight. When the highlight moves,
        // the old title fades out while the new one fades in.
        a.label.aim(label && model_->highlighted() == choice ? 1 : 0, spring);
    }
    if (scene::Motion::reduced()) {
        // With reduced motion the drops are simply where they belong.
        for (auto& [choice, a] : drops_) {
            for (Value* v : {&a.x, &a.y, &a.scale, &a.glyph, &a.tint, &a.label}) {
                v->value = v->target;
                v->velocity = 0;
            }
        }
        // A timer that is already running can be left alone: its next tick finds everything
        // settled and stops it.
        update();
        return;
    }
    if (timer_ == platform::RunLoop::noTimer) {
        // Restarting the clock here keeps the idle time before the change out of the first step.
        lastTick_ = loop_.clock().uptime();
        timer_ = loop_.every(1.0 / 60, [this] { tick(); });
    }
}

void SheepRingView::tick() {
    double now = loop_.clock().uptime();
    // After a stall the animation goes on from where it was instead of leaping ahead, and the
    // number of slices stays bounded.
    double dt = std::clamp(now - lastTick_, 0.0, 0.1);
    lastTick_ = now;
    // A tick of 0.02 s is 4.8 slices, rounded up to 5 of 0.004 s each. At least one slice avoids
    // dividing by zero when no time has passed.
    int slices = std::max(1, static_cast<int>(std::ceil(dt / slice)));
    bool moving = false;
    for (auto& [choice, a] : drops_) {
        for (Value* v : {&a.x, &a.y, &a.scale, &a.glyph, &a.tint, &a.label}) {
            for (int i = 0; i < slices; ++i) v->step(dt / slices);
            if (v->settled()) {
                // Snapping makes the resting values exact, so a faded title ends at 0 and not just
                // near it.
                v->value = v->target;
                v->velocity = 0;
            } else {
                moving = true;
            }
        }
    }
    if (!moving) {
        loop_.cancel(timer_);
        // noTimer lets the next follow start a timer again and makes isAnimating false. The update
        // below still paints the final positions.
        timer_ = platform::RunLoop::noTimer;
    }
    update();
}

QRegion SheepRingView::footprint() const {
    QRegion region;
    const QPointF middle(width() / 2.0, height() / 2.0);
    for (const Choice& choice : model_->choices) {
        Drop d = drop(choice);
        double r = SheepRingModel::dropSize(choice) * std::max(d.scale, 0.0) / 2;
        // The same cut-off as the diameter of 0.5 in paintEvent.
        if (r < 0.25) continue;
        const QPointF at = middle + QPointF(d.offset.x, d.offset.y);
        const double reach = r + 1;
        // toAlignedRect rounds outwards to whole pixels, so a fraction never narrows the disc.
        // With the middle at 200, no offset and r 20, the disc spans 179 to 221.
        region += QRegion(QRectF(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach).toAlignedRect(),
                          QRegion::Ellipse);
    }
    QFontMetricsF metrics(labelFont());
    for (const Choice& choice : model_->choices) {
        if (std::clamp(drop(choice).label, 0.0, 1.0) < 0.01) continue;
        auto found = model_->labels.find(choice);
        Point offset = found != model_->labels.end() ? found->second : Point{};
        const QString text = QString::fromStdString(choice.title());
        // The same padding as in paintEvent: a text of 40.3 by 15.2 gives a capsule of 63 by 26,
        // and the region around it is 65 by 28.
        double w = std::ceil(metrics.horizontalAdvance(text)) + 22, h = std::ceil(metrics.height()) + 10;
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(middle.x() + offset.x - w / 2 - 1, middle.y() + offset.y - h / 2 - 1, w + 2,
                                      h + 2),
                               h / 2 + 1, h / 2 + 1);
        region += QRegion(capsule.toFillPolygon().toPolygon());
    }
    return region;
}

void SheepRingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF middle(width() / 2.0, height() / 2.0);
    const bool clear = clearGlass();

    // The highlighted drop is drawn last, over its neighbours.
    std::vector<Choice> order = model_->choices;
    if (const auto& lit = model_->highlighted()) {
        // The stable form keeps the other drops in their order, so overlapping neighbours do not
        // swap places when the highlight changes. It works on a copy, which leaves the model's own
        // order alone.
        std::stable_partition(order.begin(), order.end(), [&](const Choice& c) { return c != *lit; });
    }
    for (const Choice& choice : order) {
        Drop d = drop(choice);
        double diameter = SheepRingModel::dropSize(choice) * std::max(d.scale, 0.0);
        if (diameter < 0.5) continue;
        QPointF at = middle + QPointF(d.offset.x, d.offset.y);
        double r = diameter / 2;
        // The glyph's value is the opacity of the whole drop, glass and rims included. Without the
        // clamp an overshoot to 1.05 would ask for an alpha of 267, beyond QColor's 255.
        double shown = std::clamp(d.glyph, 0.0, 1.0);

        // White glass alone vanishes on snow and on sunlit grass: a soft shade beneath the drop and a smoky rim
        // give it an edge on bright ground, while its bright heart keeps it a light thing on dark ground.
        QRadialGradient shade(at + QPointF(0, r * 0.08), r * 1.22);
        // The drop's edge lies at about 0.82 of this gradient (1 / 1.22), so the shade is already
        // fading where it comes out from under the glass.
        shade.setColorAt(0.7, QColor(12, 20, 32, static_cast<int>(62 * shown)));
        shade.setColorAt(1, QColor(12, 20, 32, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(at + QPointF(0, r * 0.08), r * 1.22, r * 1.22);
        // The centre sits above the middle, so light seems to fall from the top: the upper edge is
        // 0.65 r away, about 0.54 of the gradient and still pale, while the lower edge at 1.35 r
        // lies past its end and is darkest.
        QRadialGradient glass(at - QPointF(0, r * 0.35), r * 1.2);
        glass.setColorAt(0, QColor(255, 255, 255, static_cast<int>((clear ? 70 : 110) * shown)));
        glass.setColorAt(0.62, QColor(226, 234, 244, static_cast<int>((clear ? 40 : 78) * shown)));
        glass.setColorAt(1, QColor(46, 60, 80, static_cast<int>((clear ? 96 : 120) * shown)));
        painter.setBrush(glass);
        painter.drawEllipse(at, r, r);
        if (d.tint > 0.001) {
            double strength = choice == Choice::cloud() ? 0.22 : 0.34;
            // The tint fades with the drop as well as with its own spring: strength 0.34, tint 0.5
            // and full opacity give an alpha of 0.17.
            painter.setBrush(colour(choice.tint(), strength * d.tint * shown));
            painter.drawEllipse(at, r, r);
        }
        painter.setBrush(Qt::NoBrush);
        // The dark rim covers r + 0.1 to r + 1.3 and the white one r - 0.4 to r + 0.4, so the dark
        // line shows just outside the white, which is drawn over it.
        painter.setPen(QPen(QColor(20, 28, 40, static_cast<int>(70 * shown)), 1.2));
        painter.drawEllipse(at, r + 0.7, r + 0.7);
        painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(115 * shown)), 0.8));
        painter.drawEllipse(at, r, r);

        double size = (choice.isLarge() ? 19 : 17) * 1.1 * std::max(d.scale, 0.001);
        // The white glyph carries a dark halo, so that it reads on snow as well as on the dark meadow.
        for (const QPointF& nudge : {QPointF(0, 0.9), QPointF(0.7, 0.2), QPointF(-0.7, 0.2), QPointF(0, -0.5)}) {
            // Where all four copies overlap, their alphas of 46 add up to about 55 percent.
            drawGlyph(painter, choice.symbol(), at + nudge, size, QColor(8, 14, 24, static_cast<int>(46 * shown)));
        }
        drawGlyph(painter, choice.symbol(), at, size, QColor(255, 255, 255, static_cast<int>(255 * shown)));
    }

    QFont font = labelFont();
    QFontMetricsF metrics(font);
    painter.setFont(font);
    // Titles come after all the drops, so no drop covers one.
    for (const Choice& choice : model_->choices) {
        double alpha = std::clamp(drop(choice).label, 0.0, 1.0);
        if (alpha < 0.01) continue;
        auto found = model_->labels.find(choice);
        Point offset = found != model_->labels.end() ? found->second : Point{};
        QString text = QString::fromStdString(choice.title());
        double w = std::ceil(metrics.horizontalAdvance(text)) + 22, h = std::ceil(metrics.height()) + 10;
        QRectF capsule(middle.x() + offset.x - w / 2, middle.y() + offset.y - h / 2, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(48, 52, 60, static_cast<int>(120 * alpha)));
        painter.drawRoundedRect(capsule, h / 2, h / 2);
        painter.setPen(QColor(0, 0, 0, static_cast<int>(64 * alpha)));
        // A faint dark copy half a point lower gives the white text an edge.
        painter.drawText(capsule.translated(0, 0.5), Qt::AlignCenter, text);
        painter.setPen(QColor(255, 255, 255, static_cast<int>(255 * alpha)));
        painter.drawText(capsule, Qt::AlignCenter, text);
    }
}

} // namespace fernlow::wallpaper
