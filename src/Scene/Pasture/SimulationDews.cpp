/*
 * Carries pointer input and frame steps to the touch stage, and lets the stage act on the pasture
 * in return. Calls that may set something off, such as a step, a drag or a release, build a
 * short-lived adapter around the scene and pass it along. Through it the stage reads the clock and
 * the user's sheep, starts plays and sends reports. The const queries need no adapter: they pass
 * the user's spot, worked out afresh for the call.
 */
#include "Scene/Pasture/Simulation.h"

#include <algorithm>
#include <cmath>

namespace fernlow::scene {

namespace {

// Empty when there is no user, when their sheep is absent or still growing in, or when it has no
// place on screen.
std::optional<DewScene::Mine> mineOf(const Simulation& scene) {
    if (!scene.circle.me) return std::nullopt;
    const std::shared_ptr<Sheep> s = scene.player(*scene.circle.me);
    if (!s || s->spawn < 1) return std::nullopt;
    const std::optional<Simulation::SheepSpot> spot = scene.screenSpot(*s);
    if (!spot) return std::nullopt;
    return DewScene::Mine{spot->feet, spot->ppm, s->heading, s->hop};
}

// The pasture scene as its dews see it, for the length of one call.
class PastureDewScene final : public DewScene {
public:
    explicit PastureDewScene(Simulation& scene) : scene_(scene) {}

    double now() const override { return scene_.time; }
    float2 viewSize() const override { return scene_.size; }
    bool knowsMe() const override { return scene_.circle.me.has_value(); }
    std::optional<Mine> mine() const override { return mineOf(scene_); }
    int flowerOf(const std::string& friendId) const override {
        return static_cast<int>(scene_.circle.flower(friendId));
    }
    std::string nameOf(const std::string& friendId) const override {
        const circle::CircleMember* m = scene_.circle.member(friendId);
        return m ? m->name : std::string();
    }
    // The friend is passed as the toucher and the user as the one touched.
    void touchFrom(const std::string& friendId, bool replay) override {
        if (scene_.circle.me) scene_.playTouch(friendId, *scene_.circle.me, replay);
    }
    // True only when both sheep were there and the meeting was asked for, so false tells the stage
    // that nothing began.
    bool meet(const std::string& friendId, bool replay) override {
        if (!scene_.circle.me) return false;
        const std::shared_ptr<Sheep> mine = scene_.player(*scene_.circle.me);
        const std::shared_ptr<Sheep> theirs = scene_.player(friendId);
        if (!mine || !theirs) return false;
        scene_.rendezvous(*mine, *theirs, false, replay);
        return true;
    }
    void bloomMine(float seconds) override {
        if (!scene_.circle.me) return;
        if (const std::shared_ptr<Sheep> mine = scene_.player(*scene_.circle.me)) mine->wear.bloom(seconds);
    }
    void turnToMine(const std::string& friendId) override {
        if (!scene_.circle.me) return;
        const std::shared_ptr<Sheep> f = scene_.player(friendId);
        const std::shared_ptr<Sheep> u = scene_.player(*scene_.circle.me);
        if (!f || !u || f->play.busy()) return;
        // Points from the friend to the user, so the angle below turns the friend towards the
        // user's sheep.
        const float2 v = u->pos - f->pos;
        f->play.turn = PlayPose::Turn{std::atan2(v.y, v.x), scene_.time + 1.2};
        // Only ever lengthens the stay, and updateMembers leaves the sheep standing until then.
        f->play.stayUntil = std::max(f->play.stayUntil, scene_.time + 2);
        f->graze = 0;
        // Sideways distance becomes a glance that is full at 1.5: 0.75 to the right gives 0.5, and
        // 3 to the left gives -1.
        f->look = std::max(-1.0f, std::min(v.x / 1.5f, 1.0f));
    }
    void opened(const std::string& friendId) override {
        if (PastureReports* reports = scene_.reports()) reports->openDew(friendId);
    }
    void tappedBack(const std::string& friendId, const std::string& touch) override {
        if (PastureReports* reports = scene_.reports()) reports->tapBack(friendId, touch);
    }

private:
    Simulation& scene_;
};

} // namespace

void Simulation::updateTouches(float dt) {
    PastureDewScene side(*this);
    stage_.step(dt, side);
}

std::optional<ScreenRect> Simulation::bubbleRect() const { return stage_.bubbleRect(mineOf(*this)); }

std::optional<HitTarget> Simulation::dewHit(float2 point) const { return stage_.hit(point, time, mineOf(*this)); }

void Simulation::dewHover(std::optional<float2> point) {
    PastureDewScene side(*this);
    stage_.hover(point, side);
}

void Simulation::dewDown(float2 point) { stage_.down(point, time); }

void Simulation::dewDrag(float2 point) {
    PastureDewScene side(*this);
    stage_.drag(point, side);
}

void Simulation::dewUp(float2 point) {
    PastureDewScene side(*this);
    stage_.up(point, side);
}

void Simulation::bubbleTap() {
    PastureDewScene side(*this);
    stage_.tapBubble(side);
}

void Simulation::dewSprites(float scale, std::vector<frame::SpriteInstance>& into) const {
    stage_.sprites(scale, time, into);
}

} // namespace fernlow::scene
