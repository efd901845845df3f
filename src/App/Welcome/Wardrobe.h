#pragma once

#include "App/Welcome/WelcomeButton.h"
#include "App/Welcome/WelcomeFlow.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace fernlow::app {

// The picker of the dressing page, 540 x 188 design points: the page title, a row each of wool colours, scarf
// colours and flowers, and one line summing up the outfit. Every choice edits the flow's look in place; the last
// choice of the wool and scarf rows opens the colour panel for a custom colour. It keeps no state of its own and
// redraws whenever the flow's page, look or colour editing changes.
class Wardrobe : public QWidget {
public:
    static constexpr double designWidth = 540;
    static constexpr double designHeight = 188;

    explicit Wardrobe(WelcomeFlow& flow, QWidget* parent = nullptr);
    ~Wardrobe() override;

    // The custom-colour choice of a row shows this colour, if any: the wool's custom colour, and the scarf's colour
    // only when it is none of the eight scarf colours.
    static std::optional<std::uint32_t> paletteColor(WelcomeFlow::Fabric fabric, const scene::SheepLook& look);
    // The outfit in words: the wool (or its custom colour as #RRGGBB), the scarf when worn, and the flower.
    static std::string summary(const scene::SheepLook& look);
    static std::string hex(std::uint32_t rgb);

    // The choice buttons, by row: wool 0..7 and the palette 8; scarf the same; flowers 0..8.
    WelcomeButton* woolChoice(int index) const { return wool_.at(index); }
    WelcomeButton* scarfChoice(int index) const { return scarf_.at(index); }
    WelcomeButton* flowerChoice(int index) const { return flowers_.at(index); }
    std::string summaryText() const { return summary(flow_.look()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void refresh();
    void layoutChoices();
    WelcomeButton* choice(const std::string& title, std::function<void()> action,
                          std::function<void(QPainter&, bool selected)> icon);
    double scale() const { return width() / designWidth; }

    WelcomeFlow& flow_;
    int observer_ = 0;
    std::vector<WelcomeButton*> wool_;
    std::vector<WelcomeButton*> scarf_;
    std::vector<WelcomeButton*> flowers_;
};

} // namespace fernlow::app
