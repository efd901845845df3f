/*
 * Turns pointer input into strokes and paints what the scene does not draw itself. A press opens a
 * stroke, drags extend it, and a release, the paper's edge or the point limit ends it; callbacks
 * report each step to the owner. Two stores grow in step: lines_ holds points relative to the
 * paper, and segments_ holds one glass-unit segment per point, the first of a stroke being a dot.
 * pointCount_ therefore equals segments_.size(), and shown_ splits the segments into those the
 * scene has drawn and the wet ones painted here.
 */
#include "Wallpaper/Notes/NoteGlass.h"

#include "SceneBase/Text.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fernlow::wallpaper {

using circle::GlassDrawing;
using scene::L;

NoteGlass::NoteGlass(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

std::string NoteGlass::fullMessage() {
    return L("这张写满啦，撤销一笔或清空再写", "This note is full. Undo or clear to keep drawing.");
}

std::string NoteGlass::limitMessage() { return L("笔迹已满，可以撤销一笔再写", "Stroke limit reached. Undo to keep drawing."); }

double NoteGlass::unit(QSizeF size) { return std::min(size.width() / 1.26, size.height()); }

// The corner and span are in glass units measured from the widget's centre, so the paper keeps its
// proportions at any window size. At 1920 x 1080 the unit is min(1523.8, 1080) = 1080 pixels.
QRectF NoteGlass::paper() const {
    QRectF bounds = rect();
    double w = unit(bounds.size());
    return QRectF(bounds.center().x() + w * GlassDrawing::corner[0], bounds.center().y() + w * GlassDrawing::corner[1],
                  w * GlassDrawing::span[0], w * GlassDrawing::span[1]);
}

std::optional<circle::GlassDrawing> NoteGlass::draft() const {
    if (lines_.empty()) return std::nullopt;
    return GlassDrawing::capturing(lines_);
}

void NoteGlass::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    update();
}

NoteGlass::Segment NoteGlass::glassSegment(Point from, Point to) {
    const auto& c = GlassDrawing::corner;
    const auto& s = GlassDrawing::span;
    return {c[0] + s[0] * from[0], c[1] + s[1] * from[1], c[0] + s[0] * to[0], c[1] + s[1] * to[1]};
}

std::optional<NoteGlass::Point> NoteGlass::capture(QPointF at) const {
    QRectF p = paper();
    if (!(p.width() > 0 && p.height() > 0)) return std::nullopt;
    // Edges count as inside, so a stroke can reach the paper's border.
    if (at.x() < p.left() || at.x() > p.right() || at.y() < p.top() || at.y() > p.bottom()) return std::nullopt;
    return Point{static_cast<float>((at.x() - p.left()) / p.width()), static_cast<float>((at.y() - p.top()) / p.height())};
}

// Must use the same mapping as paintEvent(), or partial repaints would miss ink. A dot has no area
// and a stroke may run left or up, hence the normalising and the margin: at a unit of 1080 it is
// 20.52 + 2 pixels.
QRect NoteGlass::wetArea(const Segment& segment) const {
    const double w = unit(size());
    const QPointF centre = QRectF(rect()).center();
    const QPointF a = centre + QPointF(segment.x, segment.y) * w;
    const QPointF b = centre + QPointF(segment.z, segment.w) * w;
    const double grow = inkRadius * w + 2;
    return QRectF(a, b).normalized().adjusted(-grow, -grow, grow, grow).toAlignedRect();
}

// The count describes an earlier frame, and an undo may have removed segments since, so it is
// clamped. Going from 10 to 12 repaints segments 10 and 11; going from 10 to 7 repaints 7 to 9.
void NoteGlass::inkShown(std::size_t count) {
    count = std::min(count, segments_.size());
    if (count == shown_) return;
    // Ink that dried is left to the scene; ink the scene no longer draws is painted here again.
    QRect changed;
    for (std::size_t i = std::min(count, shown_); i < std::max(count, shown_); ++i)
        changed = changed.united(wetArea(segments_[i]));
    shown_ = count;
    update(changed);
}

// Reports a lift only for an open stroke, so the many callers can repeat it without sending a
// second one.
void NoteGlass::liftPen() {
    if (pressing_ && onPen) onPen(std::nullopt);
    pressing_ = false;
}

void NoteGlass::endStroke() { liftPen(); }

// For edits that can change whether there is ink at all. It repaints everything because the
// placeholder may come or go, and drops the status line, which the edit has made stale.
void NoteGlass::changed() {
    message_.reset();
    update();
    if (onEdit) onEdit();
    if (onInk) onInk(segments_);
    update();
}

void NoteGlass::pointerMoved(QPointF at) {
    std::optional<Point> p = capture(at);
    // The crosshair marks where writing takes.
    Qt::CursorShape shape = p ? Qt::CrossCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape) setCursor(shape);
    if (onGaze) onGaze(p);
}

void NoteGlass::pointerLeft() {
    if (onGaze) onGaze(std::nullopt);
}

// Lifting first closes a stroke whose release did not arrive. The press alone stores a point, so a
// click leaves a dot, and it counts towards both the stroke and the point limit.
void NoteGlass::pointerDown(QPointF at) {
    liftPen();
    std::optional<Point> p = capture(at);
    if (!p) return;
    if (static_cast<int>(lines_.size()) < GlassDrawing::maxStrokes && pointCount_ < sampleLimit) {
        pressing_ = true;
        if (onPen) onPen(p);
        lines_.push_back({*p});
        segments_.push_back(glassSegment(*p, *p));
        ++pointCount_;
        if (onGaze) onGaze(p);
        changed();
    } else {
        setMessage(fullMessage());
    }
}

void NoteGlass::pointerDragged(QPointF at) {
    if (!pressing_ || lines_.empty() || lines_.back().empty()) return;
    // Copied rather than referenced: push_back() below may move the stroke's points, and the last
    // one is still needed for the segment.
    Point last = lines_.back().back();
    std::optional<Point> p = capture(at);
    if (!p) {
        // The stroke ends at the paper's edge; only a new press draws again.
        liftPen();
        if (onGaze) onGaze(std::nullopt);
        return;
    }
    if (onGaze) onGaze(p);
    // Measured from the last point kept, so slow movement adds up until it counts. A step of
    // (0.001, 0.001) gives 0.0015 and is skipped; (0.001, 0.002) gives 0.002 and is kept. The half
    // weight on y matches paper twice as wide as tall.
    if (!(std::fabs((*p)[0] - last[0]) + 0.5f * std::fabs((*p)[1] - last[1]) > minStep)) return;
    if (pointCount_ >= sampleLimit) {
        setMessage(limitMessage());
        liftPen();
        return;
    }
    if (onPen) onPen(p);
    lines_.back().push_back(*p);
    segments_.push_back(glassSegment(last, *p));
    // Only the new piece is painted again: the canvas covers the whole screen.
    update(wetArea(segments_.back()));
    if (onInk) onInk(segments_);
    ++pointCount_;
}

// The release position is handled as a last drag, so the stroke reaches the point where the button
// came up.
void NoteGlass::pointerUp(QPointF at) {
    pointerDragged(at);
    liftPen();
}

// A stroke of 5 points owns the last 5 segments, so both stores are cut by the same count and the
// point budget is given back. shown_ must shrink too, or the next new segments would pass for ones
// already on screen and not be painted wet.
void NoteGlass::undoStroke() {
    endStroke();
    if (!lines_.empty()) {
        auto count = lines_.back().size();
        lines_.pop_back();
        pointCount_ -= static_cast<int>(count);
        segments_.resize(segments_.size() - count);
    }
    shown_ = std::min(shown_, segments_.size());
    changed();
}

void NoteGlass::clear() {
    endStroke();
    lines_.clear();
    segments_.clear();
    shown_ = 0;
    pointCount_ = 0;
    changed();
}

void NoteGlass::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        pointerDragged(event->position());
    } else {
        pointerMoved(event->position());
    }
}

void NoteGlass::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pointerDown(event->position());
}

void NoteGlass::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pointerUp(event->position());
}

void NoteGlass::leaveEvent(QEvent*) { pointerLeft(); }

namespace {

// The text is centred on y, in a box reaching one text size above and below it. The pixel size is
// kept at 1 or more, as Qt rejects zero.
void caption(QPainter& painter, const QRectF& bounds, const std::string& text, double y, double size) {
    QFont font = painter.font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    QString string = QString::fromStdString(text);
    QRectF box(bounds.left(), y - size, bounds.width(), 2 * size);
    // A soft dark shadow keeps the white text readable over a bright sky.
    painter.setPen(QColor(0, 0, 0, static_cast<int>(0.62 * 255)));
    for (QPointF offset : {QPointF(0, 1), QPointF(1, 1), QPointF(-1, 1), QPointF(0, 2)}) {
        painter.drawText(box.translated(offset), Qt::AlignCenter, string);
    }
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, string);
}

} // namespace

// Qt clips this to the region given to update(), so a small wet area can go through the same full
// routine.
void NoteGlass::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = rect();
    QLinearGradient shade(bounds.topLeft(), bounds.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, static_cast<int>(0.34 * 255)));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(bounds, shade);

    double w = unit(bounds.size());
    QRectF p = paper();
    // The marks stand a little outside the paper, scaled with the glass up to a cap: at a unit of
    // 500 they are 10.5 pixels out with arms of 17.5, at 1080 they stop at 14 and 25.
    double grow = std::min(0.021 * w, 14.0);
    QRectF marks = p.adjusted(-grow, -grow, grow, grow);
    double r = std::min(0.035 * w, 25.0);
    QPen pen(QColor(255, 255, 255, static_cast<int>(0.58 * 255)), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (QPointF corner : {marks.topLeft(), marks.topRight(), marks.bottomLeft(), marks.bottomRight()}) {
        double x = corner.x(), y = corner.y();
        QPainterPath path(QPointF(x < marks.center().x() ? x + r : x - r, y));
        path.cubicTo(corner, corner, QPointF(x, y < marks.center().y() ? y + r : y - r));
        painter.drawPath(path);
    }

    if (shown_ < segments_.size()) {
        // The wet ink: a soft light streak of the scene's pen width, as the cleared glass will read.
        QPen wet(QColor(255, 255, 255, 120), 2 * 0.86 * inkRadius * w);
        wet.setCapStyle(Qt::RoundCap);
        wet.setJoinStyle(Qt::RoundJoin);
        painter.setPen(wet);
        const QPointF centre = bounds.center();
        for (std::size_t i = shown_; i < segments_.size(); ++i) {
            const Segment& s = segments_[i];
            painter.drawLine(centre + QPointF(s.x, s.y) * w, centre + QPointF(s.z, s.w) * w);
        }
    }

    // The heading's size follows the glass between 18 and 27 pixels: a unit of 600 gives 20.4,
    // rounded to 20 in caption().
    if (lines_.empty()) {
        caption(painter, bounds, L("写给小羊看", "Write a note for your sheep"), p.center().y() - 14,
                std::min(std::max(0.034 * w, 18.0), 27.0));
        caption(painter, bounds, L("按住鼠标写字，也可以画一幅画", "Drag to write or doodle"), p.center().y() + 18, 14);
    }
    if (message_) caption(painter, bounds, *message_, marks.bottom() + 18, 14);
}

} // namespace fernlow::wallpaper
