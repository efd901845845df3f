#pragma once

#include "SceneBase/SheepLook.h"
#include "SceneBase/Theme.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace fernlow::app {

// A small painted landscape in the colours of a theme with the user's sheep in it, optionally beside a partner's
// sheep, and six day flowers in the grass. Laid out in a design box of 258 by 170 points and scaled uniformly to fit
// from the top-left corner. It takes no clicks; the hover state comes from the parent.
class MeadowPortrait final : public QWidget {
public:
    static constexpr double boxWidth = 258;
    static constexpr double boxHeight = 170;

    struct Palette {
        std::uint32_t skyTop, skyBottom, hillA, hillB, hillC, sun;
    };
    static Palette palette(const scene::Theme& theme);

    MeadowPortrait(scene::SheepLook look, scene::Theme theme, bool hovering = false,
                   std::optional<scene::SheepLook> partner = std::nullopt, QWidget* parent = nullptr);

    void setHovering(bool hovering);
    bool hovering() const { return hovering_; }
    void setLook(const scene::SheepLook& look);
    void setTheme(const scene::Theme& theme);
    const scene::Theme& theme() const { return theme_; }

    // The scale of the design box in a frame of that size.
    static double scale(double width, double height);
    // Paints the landscape alone, in box coordinates, at the painter's origin.
    static void landscape(QPainter& painter, const scene::Theme& theme);
    // Paints the whole portrait into a frame of the size at the painter's origin.
    static void paint(QPainter& painter, double width, double height, const scene::SheepLook& look,
                      const scene::Theme& theme, bool hovering, const std::optional<scene::SheepLook>& partner,
                      std::function<void()> ready = {});

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    scene::SheepLook look_;
    scene::Theme theme_;
    bool hovering_;
    std::optional<scene::SheepLook> partner_;
};

} // namespace fernlow::app
