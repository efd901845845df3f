/*
 * Wraps the desktop's ring for the stage by flipping each incoming point and rectangle from y down
 * to y up; choices pass through unchanged, and no coordinates travel back.
 */
#include "App/Stage/StageRing.h"

#include <QWidget>

namespace fernlow::app {

// The host's height is taken once, at opening, and serves every later flip. In a host 600 high, a
// point at y 100 becomes 500, and a rectangle from 100 to 150 gets the origin 450.
StageRing::StageRing(const Request& request) : height_(request.host ? request.host->height() : 0) {
    std::vector<wallpaper::SheepRing::Rect> avoid;
    for (const QRectF& rect : request.avoid) avoid.push_back(up(rect));
    ring_ = std::make_unique<wallpaper::SheepRing>(request.choices, up(request.sheep), request.sheepHalf,
                                                   up(request.safe), avoid, request.host, request.above);
}

std::optional<scene::SheepChoice> StageRing::choiceAt(QPointF point) const { return ring_->choiceAt(up(point)); }

std::optional<scene::SheepChoice> StageRing::choiceForDrag(QPointF point) const {
    return ring_->choiceForDrag(up(point));
}

void StageRing::setHighlighted(std::optional<scene::SheepChoice> choice) { ring_->setHighlighted(choice); }

std::optional<scene::SheepChoice> StageRing::highlighted() const { return ring_->highlighted(); }

void StageRing::setPressOrigin(std::optional<QPointF> origin) {
    ring_->pressOrigin = origin ? std::optional(up(*origin)) : std::nullopt;
}

bool StageRing::releasedInPlace(QPointF point) const { return ring_->releasedInPlace(up(point)); }

void StageRing::dismiss(std::optional<scene::SheepChoice> choosing) { ring_->dismiss(choosing); }

void StageRing::remove() { ring_->remove(); }

} // namespace fernlow::app
