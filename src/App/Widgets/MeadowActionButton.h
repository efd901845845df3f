#pragma once

#include <QColor>
#include <QPushButton>

namespace fernlow::app {

// The filled capsule of a panel's primary action, in the accent green of the current appearance. It reads the
// appearance when it paints, so a switch between light and dark recolours it at once.
class MeadowActionButton : public QPushButton {
public:
    explicit MeadowActionButton(const QString& text, QWidget* parent = nullptr);

    static QColor fill(bool dark, bool enabled);
    static QColor label(bool dark, bool enabled);
    static double opacity(bool pressed) { return pressed ? 0.76 : 1.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace fernlow::app
