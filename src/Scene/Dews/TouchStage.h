#pragma once

#include "Frame/GpuRecords.h"
#include "Scene/Dews/DewCluster.h"
#include "Scene/Dews/DewScene.h"
#include "Scene/Live/HitTarget.h"
#include "Scene/Live/ScreenRect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace fernlow::scene {

// The received touches of a scene: how far it has read the touch mailbox, the touch moments already played, the dews
// beside the user's sheep and the room the host leaves them. It lives as long as its scene, which calls it in its
// step order and on the pointer's way; everything it does to the sheep goes through the scene handed in.
class TouchStage {
public:
    // The last mailbox revision applied; -1 makes the first one count as new.
    std::int64_t feedRevision() const { return feedRevision_; }
    // The highest touch-moment number already played.
    std::int64_t momentSeq() const { return momentSeq_; }
    const DewCluster& dews() const { return dews_; }

    // Whether the dews still animate.
    bool isLively(double time) const { return dews_.isLively(time); }
    // A press that began on the cluster is held.
    bool isPressed() const { return dews_.isPressed(); }

    // The screen area in which the dews may show, and the areas they keep out of; set by the host.
    const std::optional<ScreenRect>& safe() const { return safe_; }
    const std::vector<ScreenRect>& avoid() const { return avoid_; }
    void setSafe(std::optional<ScreenRect> safe) { safe_ = safe; }
    void setAvoid(std::vector<ScreenRect> avoid) { avoid_ = std::move(avoid); }

    // Takes what the touch mailbox holds that is new, plays the new moments, and moves the drops, the ring, the
    // replay tag and the bubble by dt.
    void step(float dt, DewScene& scene);
    // The dew or the tap-back bubble under a point; the bubble takes taps only a moment after it shows.
    std::optional<HitTarget> hit(float2 point, double time, const std::optional<DewScene::Mine>& mine) const;
    // The cluster's screen area, its ring's while open.
    std::optional<ScreenRect> rect() const;
    std::optional<ScreenRect> bubbleRect(const std::optional<DewScene::Mine>& mine) const;
    void hover(std::optional<float2> point, DewScene& scene);
    void down(float2 point, double time);
    void drag(float2 point, DewScene& scene);
    void up(float2 point, DewScene& scene);
    // Answers the touch the bubble stands for, and the two sheep meet.
    void tapBubble(DewScene& scene);
    // The backdrop and the drops, at most twelve, in pixels of that scale.
    void sprites(float scale, double time, std::vector<frame::SpriteInstance>& into) const;

private:
    void takeFeed(DewScene& scene);
    void replay(DewScene& scene, const std::string& friendId, const std::vector<circle::Touch>& touches);
    void openDew(DewScene& scene, const std::string& friendId);
    void openRing(DewScene& scene);
    void lightDrop(DewScene& scene, const std::optional<std::string>& friendId);
    std::optional<std::string> dropPicked(float2 point, bool dragging) const;

    std::int64_t feedRevision_ = -1;
    std::int64_t momentSeq_ = 0;
    DewCluster dews_;
    std::optional<ScreenRect> safe_;
    std::vector<ScreenRect> avoid_;
};

} // namespace fernlow::scene
