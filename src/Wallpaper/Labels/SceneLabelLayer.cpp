/*
 * Turns a pasture scene's label records into placed pills and paints them. An update fetches the
 * labels through the replaceable source, snaps their points and compares the result with the
 * stored list; a difference replaces that list, raises the revision and schedules a repaint.
 * Painting and the region query read only the stored list, so they agree on what is shown. Both
 * take the pill's size from one measurement, whose row layout the paint code repeats step by step,
 * so the two must change together.
 */
#include "Wallpaper/Labels/SceneLabelLayer.h"

#include "SceneBase/FlowerKind.h"
#include "Scene/Live/LiveScene.h"
#include "Scene/Pasture/PastureControls.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fernlow::wallpaper {

namespace {

constexpr double dotSize = 6;
constexpr double dotGap = 5;
constexpr double lineGap = 1;
constexpr double litScale = 1.08;

bool isBubble(const SceneLabelLayer::Label& label) { return label.style == SceneLabelLayer::Label::Style::bubble; }

// Sizes are given in the desktop's points, which on X11 are the screen's logical pixels.
QFont labelFont(const QWidget& widget, double points, QFont::Weight weight) {
    QFont font = widget.font();
    // Qt turns point sizes into pixels by the logical DPI, so the inverse factor cancels it: 12.5
    // at 96 DPI becomes 9.375 pt, which is drawn 12.5 pixels high. The lower bound of 1 keeps a
    // zero DPI from dividing.
    font.setPointSizeF(points * 72.0 / std::max(1, widget.logicalDpiY()));
    font.setWeight(weight);
    return font;
}

QFont textFont(const QWidget& widget, const SceneLabelLayer::Label& label) {
    return isBubble(label) ? labelFont(widget, 12.5, QFont::DemiBold) : labelFont(widget, 11.5, QFont::Medium);
}

QFont subFont(const QWidget& widget) { return labelFont(widget, 10, QFont::Normal); }

double horizontalPadding(const SceneLabelLayer::Label& label) { return isBubble(label) ? 12 : 9; }
double verticalPadding(const SceneLabelLayer::Label& label) { return isBubble(label) ? 6 : 4; }
// Measuring and painting both ask this, so the width reserved for the dot matches what is drawn.
bool hasDot(const SceneLabelLayer::Label& label) { return label.style != SceneLabelLayer::Label::Style::time; }

// Text in white with a soft dark shadow half a point below, so it reads over bright grass and dark sky alike.
void shadowedText(QPainter& p, const QRectF& rect, const QString& text, double opacity) {
    p.setPen(QColor::fromRgbF(0, 0, 0, 0.35 * opacity));
    p.drawText(rect.translated(0, 0.5), Qt::AlignCenter, text);
    p.setPen(QColor::fromRgbF(1, 1, 1, opacity));
    p.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

SceneLabelLayer::Source& SceneLabelLayer::source() {
    // Returned by reference, so an assignment to the result replaces the source for every layer in
    // the process.
    static Source labels = &SceneLabelLayer::sceneLabels;
    return labels;
}

std::vector<SceneLabelLayer::Label> SceneLabelLayer::sceneLabels(const scene::PastureControls& scene, bool showNames) {
    std::vector<Label> labels;
    for (const scene::SceneLabel& made : scene.sceneLabels(showNames)) {
        Label label;
        label.id = made.id;
        label.text = made.text;
        label.sub = made.sub;
        label.at = made.at;
        // Mapped name by name, so the two enums need not share an order; a value without a case
        // would keep the default, name.
        switch (made.style) {
        case scene::SceneLabel::Style::name: label.style = Label::Style::name; break;
        case scene::SceneLabel::Style::dew: label.style = Label::Style::dew; break;
        case scene::SceneLabel::Style::time: label.style = Label::Style::time; break;
        case scene::SceneLabel::Style::bubble: label.style = Label::Style::bubble; break;
        }
        label.flower = made.flower;
        label.alpha = made.alpha;
        label.lit = made.lit;
        labels.push_back(std::move(label));
    }
    return labels;
}

SceneLabelLayer::SceneLabelLayer(QWidget* parent) : QWidget(parent) {
    setObjectName("sceneLabels");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

bool SceneLabelLayer::namesWanted(Qt::KeyboardModifiers modifiers) {
    // Other bits, such as the keypad modifier, are masked out first so that they cannot spoil the
    // exact comparison below. Alt with Shift still fails it.
    const Qt::KeyboardModifiers considered =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return considered == Qt::AltModifier;
}

QPointF SceneLabelLayer::place(scene::float2 at, double scale) {
    // Doubling before rounding and halving after gives steps of half a point: at scale 1, 10.3
    // becomes 20.6, then 21, then 10.5.
    return QPointF(std::round(2 * scale * at.x) / 2, std::round(2 * scale * at.y) / 2);
}

QColor SceneLabelLayer::flowerColor(int flower) {
    std::optional<scene::FlowerKind> kind = scene::flowerKindFromRawValue(flower);
    if (!kind) return Qt::white;
    const std::array<double, 3> rgb = scene::srgb(*kind);
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]));
}

void SceneLabelLayer::update(const scene::LiveScene* scene, double scale) {
    const scene::PastureControls* pasture = scene ? scene->pasture() : nullptr;
    if (!pasture || !pasture->hasMembers()) {
        // Publishes the empty list only once; otherwise the revision would climb and a repaint be
        // asked for on every frame without labels.
        if (!last_.empty()) publish({});
        return;
    }
    // Asks the window system for the keys held now, since the layer takes no focus and so gets no
    // key events to learn them from.
    const bool names = namesWanted(QGuiApplication::queryKeyboardModifiers());
    // An empty function assigned to source() falls back to the scene's own records.
    show(source() ? source()(*pasture, names) : sceneLabels(*pasture, names), scale);
}

void SceneLabelLayer::show(const std::vector<Label>& labels, double scale) {
    std::vector<Placed> placed;
    placed.reserve(labels.size());
    for (const Label& label : labels) placed.push_back({label, place(label.at, scale)});
    if (placed != last_) publish(std::move(placed));
}

void SceneLabelLayer::publish(std::vector<Placed> placed) {
    // The list is stored before the visibility changes, because painting reads it.
    last_ = std::move(placed);
    ++revision_;
    setVisible(!last_.empty());
    QWidget::update();
}

QRegion SceneLabelLayer::pillRegion() const {
    QRegion region;
    for (const Placed& placed : last_) {
        // Pills that painting skips as fully transparent add no area either.
        if (placed.label.alpha <= 0) continue;
        const QRectF pill = pillRect(placed);
        QPainterPath capsule;
        capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        region += QRegion(capsule.toFillPolygon().toPolygon());
    }
    return region;
}

QSizeF SceneLabelLayer::pillSize(const Label& label) const {
    const QFontMetricsF text(textFont(*this, label));
    double rowWidth = text.horizontalAdvance(QString::fromStdString(label.text));
    double rowHeight = text.height();
    if (hasDot(label)) {
        rowWidth += dotSize + dotGap;
        rowHeight = std::max(rowHeight, dotSize);
    }
    double width = rowWidth;
    double height = rowHeight;
    if (label.sub) {
        const QFontMetricsF sub(subFont(*this));
        width = std::max(width, sub.horizontalAdvance(QString::fromStdString(*label.sub)));
        height += lineGap + sub.height();
    }
    return QSizeF(width + 2 * horizontalPadding(label), height + 2 * verticalPadding(label));
}

QRectF SceneLabelLayer::pillRect(const Placed& placed) const {
    QSizeF size = pillSize(placed.label);
    // The growth goes up and to both sides, as the bottom centre stays at the label's point: 100
    // by 20 becomes 108 by 21.6.
    if (placed.label.lit) size *= litScale;
    return QRectF(placed.at.x() - size.width() / 2, placed.at.y() - size.height(), size.width(), size.height());
}

void SceneLabelLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const Placed& placed : last_) {
        const Label& label = placed.label;
        const double opacity = std::clamp(static_cast<double>(label.alpha), 0.0, 1.0);
        if (opacity <= 0) continue;
        const QRectF outer = pillRect(placed);
        const double scale = label.lit ? litScale : 1;
        p.save();
        // The pill is laid out at its own size and grown from its bottom centre.
        p.translate(outer.center().x(), outer.bottom());
        // Scaling the painter rather than the sizes lets text, dot, rim and padding grow together,
        // so the lit pill fills exactly the rectangle pillRect gave. Everything below is laid out
        // unlit, with the origin at the bottom centre.
        p.scale(scale, scale);
        const QSizeF size = pillSize(label);
        const QRectF pill(-size.width() / 2, -size.height(), size.width(), size.height());
        // Multiplies into all drawing up to the restore, which is why the main text is passed an
        // opacity of 1 and the sub line only its own 0.78.
        p.setOpacity(opacity);

        QPainterPath capsule;
        capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const QColor flower = flowerColor(label.flower);
        // A thin frosted glass: a faint light base, the tint, and a fine bright rim.
        p.fillPath(capsule, QColor::fromRgbF(1, 1, 1, 0.14f));
        QColor tint = isBubble(label) ? flower : QColor(Qt::black);
        tint.setAlphaF(isBubble(label) ? 0.28f : 0.12f);
        p.fillPath(capsule, tint);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.35f), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(capsule);

        const QFont font = textFont(*this, label);
        const QFontMetricsF metrics(font);
        const QString text = QString::fromStdString(label.text);
        const double textWidth = metrics.horizontalAdvance(text);
        const double rowHeight = std::max(metrics.height(), hasDot(label) ? dotSize : 0.0);
        const double rowWidth = textWidth + (hasDot(label) ? dotSize + dotGap : 0);
        const double top = pill.top() + verticalPadding(label);
        // Dot and text are centred as one row: with text 80 wide the row is 91, the dot starts at
        // -45.5 and the text at -34.5.
        double x = -rowWidth / 2;
        if (hasDot(label)) {
            const QRectF dot(x, top + (rowHeight - dotSize) / 2, dotSize, dotSize);
            QColor glow = flower;
            glow.setAlphaF(0.6f * 0.5f);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            // The glow reaches 1.5 points past the dot on each side, 9 across in all, and is drawn
            // first so that the solid dot lies on top.
            p.drawEllipse(dot.adjusted(-1.5, -1.5, 1.5, 1.5));
            p.setBrush(flower);
            p.drawEllipse(dot);
            x += dotSize + dotGap;
        }
        p.setFont(font);
        // The spare point of width leaves room for rounding in the measured advance.
        shadowedText(p, QRectF(x, top, textWidth + 1, rowHeight), text, 1);
        if (label.sub) {
            const QFont small = subFont(*this);
            const QFontMetricsF subMetrics(small);
            p.setFont(small);
            // Spans the whole pill, so the sub line is centred under the row as a whole and not
            // under the text beside the dot.
            shadowedText(p, QRectF(pill.left(), top + rowHeight + lineGap, pill.width(), subMetrics.height()),
                         QString::fromStdString(*label.sub), 0.78);
        }
        p.restore();
    }
}

} // namespace fernlow::wallpaper
