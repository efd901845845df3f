#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QPainter;

namespace fernlow::app {

// One day drawn as a small flower: a grass tuft, and, when the day had time together, a stem whose height grows with
// that time against the week's peak, with leaves, a head of petals, a centre and seeds. Each of the seven varieties
// has its colours, petal count and lean. The drawing is a function of its three values and the size it fills.
class CompanionFlower final : public QWidget {
public:
    // The design box in flower units; the foot of the stem sits 3 points above the bottom edge.
    static constexpr double boxWidth = 52;
    static constexpr double boxHeight = 144;
    static constexpr int varieties = 7;

    struct Variety {
        std::uint32_t fill;
        std::uint32_t outline;
        std::uint32_t centre;
        int petals;
        double petalWidth;
        double tipOffset;
    };
    // The variety of an index; indexes outside 0...6 wrap around, so that any index draws some flower.
    static const Variety& variety(int index);

    // What a flower of these values draws, in flower units.
    struct Layout {
        double scale = 0;
        // 0 when only the tuft is drawn.
        double stemHeight = 0;
        // Which of the three leaves are drawn, and their scale.
        std::array<bool, 3> leaves{};
        std::array<double, 3> leafScale{};
    };
    static Layout layout(double width, double height, double seconds, double peak);

    // Draws the flower filling a canvas of the size, with the painter's origin at the canvas's top-left corner.
    static void paint(QPainter& painter, double width, double height, int index, double seconds, double peak);

    CompanionFlower(int index, double seconds, double peak, QWidget* parent = nullptr);

    int index() const { return index_; }
    double seconds() const { return seconds_; }
    double peak() const { return peak_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    double seconds_;
    double peak_;
};

} // namespace fernlow::app
