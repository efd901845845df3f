#pragma once

#include "SceneBase/Vector.h"

#include <QPointF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::scene {
class LiveScene;
class PastureControls;
} // namespace fernlow::scene

namespace fernlow::wallpaper {

// The small glass pills that float over a meadow: members' names, dew lines, the replay time and speech bubbles.
// The layer places the scene's labels in its own points, keeps the list it last showed and repaints only when that
// list changes, so an unchanged scene costs nothing per frame. It never takes the pointer: clicks pass through to
// the scene beneath. Hosted directly above the main window's stage, or in a desktop host's label panel. Main thread
// only.
class SceneLabelLayer final : public QWidget {
public:
    // One label as the scene makes it, in scene points (y down).
    struct Label {
        enum class Style { name, dew, time, bubble };

        std::string id;
        std::string text;
        std::optional<std::string> sub;
        scene::float2 at;
        Style style = Style::name;
        // A flower's raw value; one that names no flower draws white.
        int flower = 0;
        float alpha = 1;
        bool lit = false;

        friend bool operator==(const Label&, const Label&) = default;
    };

    // A label at its point in the layer's points: the pill's horizontal centre and bottom edge sit on it.
    struct Placed {
        Label label;
        QPointF at;

        friend bool operator==(const Placed& a, const Placed& b) {
            return a.label == b.label && a.at.x() == b.at.x() && a.at.y() == b.at.y();
        }
    };

    // Where the pasture scene's labels come from: the scene's own label records unless replaced (tests).
    using Source = std::function<std::vector<Label>(const scene::PastureControls& scene, bool showNames)>;
    static Source& source();
    // The scene's own label records as the layer draws them.
    static std::vector<Label> sceneLabels(const scene::PastureControls& scene, bool showNames);

    explicit SceneLabelLayer(QWidget* parent = nullptr);

    // Publishes the scene's labels at `scale` layer points per scene point, when they changed. Only a pasture scene
    // whose snapshot lists at least one member has labels; names show while the Alt key alone is held.
    void update(const scene::LiveScene* scene, double scale);
    // The same for a list already made; an empty list hides the layer.
    void show(const std::vector<Label>& labels, double scale);
    using QWidget::show;
    using QWidget::update;
    // Whether the modifiers held now ask for names: Alt and nothing else of Shift, Control, Alt and Meta.
    static bool namesWanted(Qt::KeyboardModifiers modifiers);

    // The point of a label: scene point times scale, on half points (halves away from zero).
    static QPointF place(scene::float2 at, double scale);
    // The flower's colour, white for a value that names no flower.
    static QColor flowerColor(int flower);
    // The pill's rectangle in the layer, grown 1.08 times from its bottom centre while lit.
    QRectF pillRect(const Placed& placed) const;

    const std::vector<Placed>& last() const { return last_; }
    // Counts the lists published, so that a host can tell a new list from the one it has seen.
    long revision() const { return revision_; }
    // The area the pills cover, rounded out to whole points.
    QRegion pillRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void publish(std::vector<Placed> placed);
    QSizeF pillSize(const Label& label) const;

    std::vector<Placed> last_;
    long revision_ = 0;
};

} // namespace fernlow::wallpaper
