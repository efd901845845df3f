#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace fernlow::app {

// The product's word mark, width x width / 4: the "logo" picture in its own colours, or in the surrounding text
// colour on a dark surface, or on Christmas Eve as a mask over the cream, green, red and yellow fills. It takes no
// clicks and reads as one element named "Fernlow".
class FernlowWordmark : public QWidget {
public:
    static constexpr double defaultWidth = 126;

    explicit FernlowWordmark(QWidget* parent = nullptr);
    FernlowWordmark(double width, bool onDarkSurface, bool christmasEve, QWidget* parent = nullptr);

    double markWidth() const { return width_; }
    bool onDarkSurface() const { return onDarkSurface_; }
    bool christmasEve() const { return christmasEve_; }
    void setChristmasEve(bool christmasEve);
    QSize sizeHint() const override;

    // The "logo" picture, loaded once on first use; none when it is missing.
    static const std::optional<QImage>& mark();
    // The word mark as drawn at a size in pixels, over a transparent background, in `foreground` on a dark surface.
    QImage render(QSize size, const QColor& foreground) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double width_;
    bool onDarkSurface_;
    bool christmasEve_;
};

} // namespace fernlow::app
