#pragma once

#include "Records/GlassDrawing.h"
#include "SceneBase/Vector.h"

#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::wallpaper {

// The see-through canvas laid over a scene while the user writes a sheep note. It catches the pointer inside a
// paper rectangle twice as wide as tall, keeps each stroke as points normalised to that paper (y down), and reports
// the pen tip, the pointer over the paper, edits, and the ink segments in glass units that the scene draws on the
// fogged glass. The ink itself is the scene's to draw; the canvas paints a shade, the paper's corner marks, the
// placeholder, one status line and the newest ink until the scene's frames have drawn it. Main thread only.
class NoteGlass final : public QWidget {
public:
    using Point = std::array<float, 2>;
    using Segment = scene::float4;

    // The most points a note may hold.
    static constexpr int sampleLimit = 8192;
    // A drag step must travel further than this, as |dx| + 0.5 |dy| in paper units, to be kept.
    static constexpr float minStep = 0.0016f;

    explicit NoteGlass(QWidget* parent = nullptr);

    std::function<void(std::optional<Point>)> onPen;
    std::function<void(std::optional<Point>)> onGaze;
    std::function<void()> onEdit;
    std::function<void(const std::vector<Segment>&)> onInk;

    // The glass unit in pixels: min(width / 1.26, height).
    static double unit(QSizeF size);
    // The writable rectangle, in the widget's coordinates.
    QRectF paper() const;
    // The strokes as a note; none without a stroke or when the note cannot be encoded.
    std::optional<circle::GlassDrawing> draft() const;
    bool hasInk() const { return !lines_.empty(); }
    const std::vector<std::vector<Point>>& lines() const { return lines_; }
    const std::vector<Segment>& segments() const { return segments_; }
    int pointCount() const { return pointCount_; }
    bool pressing() const { return pressing_; }

    // The ink reaches the screen through the scene's next frame, which a software renderer may draw a good part of
    // a second later. Until then the canvas paints the newest segments itself, "wet", where the scene will draw
    // them: the host says how many leading segments are now on screen, and the canvas paints only those after.
    void inkShown(std::size_t count);
    std::size_t wetFrom() const { return shown_; }
    // The scene's pen radius on the note glass, in glass units, which the wet ink matches.
    static constexpr float inkRadius = 0.019f;

    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);

    void undoStroke();
    void clear();
    // Ends an open stroke; the bar calls it before it hides, closes or suspends the canvas.
    void endStroke();

    // The pointer, in the widget's coordinates; the mouse events come here, and so can tests.
    void pointerMoved(QPointF at);
    void pointerLeft();
    void pointerDown(QPointF at);
    void pointerDragged(QPointF at);
    void pointerUp(QPointF at);

    // The paper point under a widget point, edges included; none outside or while the paper has no area.
    std::optional<Point> capture(QPointF at) const;

    // The texts drawn, for tests.
    static std::string fullMessage();
    static std::string limitMessage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static Segment glassSegment(Point from, Point to);
    // Where a segment is drawn, in the widget's coordinates, with room for the pen's width.
    QRect wetArea(const Segment& segment) const;
    void changed();
    void liftPen();

    std::optional<std::string> message_;
    std::vector<std::vector<Point>> lines_;
    bool pressing_ = false;
    int pointCount_ = 0;
    std::vector<Segment> segments_;
    std::size_t shown_ = 0;
};

} // namespace fernlow::wallpaper
