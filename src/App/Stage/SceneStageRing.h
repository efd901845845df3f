#pragma once

#include "Scene/Ring/SheepChoice.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

class QWidget;

namespace fernlow::app {

// The sheep ring as the stage drives it: the radial menu of a sheep opened over the preview. The ring itself is
// drawn elsewhere; the stage opens it through its maker and hands it the pointer. Every point and rectangle is in
// the coordinates of the widget that hosts the ring (the stage's parent), y growing downwards. The stage lets go of a
// ring right after dismiss() or remove(): a ring still animating away keeps its own picture alive until it is done.
class SceneStageRing {
public:
    // What a new ring is made from.
    struct Request {
        std::vector<scene::SheepChoice> choices;
        // The sheep's centre and half size.
        QPointF sheep;
        double sheepHalf = 0;
        // Where the ring may lie, and what it must keep clear of.
        QRectF safe;
        std::vector<QRectF> avoid;
        QWidget* host = nullptr;
        // The ring stays above this widget.
        QWidget* above = nullptr;
    };

    virtual ~SceneStageRing() = default;

    // The item whose place on the ring is under the point, or none.
    virtual std::optional<scene::SheepChoice> choiceAt(QPointF point) const = 0;
    // The item a drag from the press point towards this point picks, or none.
    virtual std::optional<scene::SheepChoice> choiceForDrag(QPointF point) const = 0;
    virtual void setHighlighted(std::optional<scene::SheepChoice> choice) = 0;
    virtual std::optional<scene::SheepChoice> highlighted() const = 0;
    // Where the press that opened the ring began.
    virtual void setPressOrigin(std::optional<QPointF> origin) = 0;
    // A release where the press began, or in the ring's dead zone around the sheep.
    virtual bool releasedInPlace(QPointF point) const = 0;
    // Animates the ring away, telling it the chosen item if any.
    virtual void dismiss(std::optional<scene::SheepChoice> choosing) = 0;
    // Removes the ring at once.
    virtual void remove() = 0;
};

} // namespace fernlow::app
