#pragma once

#include <QPainterPath>
#include <QPushButton>
#include <QSizeF>

#include <functional>

namespace fernlow::app {

// A button of the welcome views that draws itself in design points: its painter sees a canvas of its design size,
// whatever size the scaled view gives it. Only its shape takes clicks. Keys go to the view, not to the buttons.
class WelcomeButton : public QPushButton {
public:
    using Painter = std::function<void(QPainter&, const WelcomeButton&)>;

    WelcomeButton(QSizeF design, QWidget* parent = nullptr);

    void setPainter(Painter painter);
    // The clickable shape in design points; the whole button without one.
    void setShape(QPainterPath shape);
    QSizeF design() const { return design_; }
    void setDesign(QSizeF design) { design_ = design; }
    double scale() const;
    bool hovered() const { return underMouse(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSizeF design_;
    Painter painter_;
    QPainterPath shape_;
};

} // namespace fernlow::app
