#include "Scene/Play/PlayGestures.h"

#include "Scene/Play/Nuzzle.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

using Kind = circle::PlayEvent::Kind;

// A sideways movement past this share of the sheep's width, mostly level, is a stroke.
constexpr float strokeStart = 0.13f;
// A press shows its force only after this long, and reaches full force this much later.
constexpr double forceDelay = 0.16;
constexpr double forceRamp = 1.4;
// Moves go out at most this often while the pointer moves, and at least this often while it rests.
constexpr double quickestMove = 0.05;
constexpr double slowestMove = 0.22;

} // namespace

circle::PlayEvent PlayGestures::begin(const std::string& me, const std::string& member, float2 at, float width,
                                      double now) {
    circle::PlayEvent down;
    down.kind = Kind::down;
    down.from = me;
    down.to = member;
    down.token = circle::Uuid::random();
    PlayGesture g;
    g.start = at;
    g.width = std::max(width, 18.0f);
    g.began = now;
    g.sent = now;
    g.event = down;
    gesture_ = g;
    return down;
}

std::optional<circle::PlayEvent> PlayGestures::move(std::optional<float2> to, bool up, double now,
                                                    const Receipt& receipt) {
    if (!gesture_) {
        return std::nullopt;
    }
    PlayGesture g = *gesture_;
    circle::PlayEvent& e = g.event;
    if (to) {
        const float2 d = (*to - g.start) / g.width;
        if (std::fabs(d.x) > strokeStart && 0.8f * std::fabs(d.y) < std::fabs(d.x)) {
            g.rubbing = true;
        }
        e.x = std::clamp(1.65f * d.x, -1.0f, 1.0f);
        e.y = std::clamp(d.y, -1.0f, 1.0f);
        g.dirty = true;
    }
    const double held = now - g.began - forceDelay;
    e.force = held >= 0 && !g.rubbing ? static_cast<float>(std::min(held / forceRamp, 1.0)) : 0.0f;
    e.kind = Kind::move;
    e.stroking = g.rubbing;

    if (up) {
        gesture_.reset();
        const std::string& friendId = e.to;
        if (g.rubbing || now - g.began >= Nuzzle::holdDelay) {
            e.kind = Kind::rub;
            lastTap_.reset();
        } else {
            e.kind = Kind::tap;
            if (lastTap_ && lastTap_->to == friendId) {
                e.interval = std::min(now - lastTap_->at, 2.0);
            }
            lastTap_ = OutgoingTap{friendId, now};
            if (receipt) {
                if (const std::optional<PastureReports::TouchReceipt> got = receipt(friendId)) {
                    e.touch = got->id;
                    // Peers refuse a count past 999, which would lose the whole tap.
                    e.touchN = std::clamp(got->count, 1, 999);
                    e.reply = got->reply;
                }
            }
        }
        return e;
    }
    if ((now - g.sent >= quickestMove && g.dirty) || now - g.sent >= slowestMove) {
        g.sent = now;
        g.dirty = false;
        gesture_ = g;
        return g.event;
    }
    gesture_ = g;
    return std::nullopt;
}

std::optional<circle::PlayEvent> PlayGestures::cancel() {
    if (!gesture_) {
        return std::nullopt;
    }
    circle::PlayEvent e = gesture_->event;
    gesture_.reset();
    e.kind = Kind::cancel;
    return e;
}

} // namespace fernlow::scene
