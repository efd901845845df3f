#pragma once

#include "SceneBase/Camera.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Clouds/Blob.h"
#include "Scene/Clouds/Cloud.h"
#include "Scene/Clouds/FrameClouds.h"
#include "Scene/Clouds/Vapor.h"
#include "Scene/Live/HitTarget.h"

#include <memory>
#include <optional>
#include <vector>

namespace fernlow::scene {

// The sky of a pasture scene: its clouds, the pieces pulled out of them, the vapours of sheep going home, the places
// of a shared room's looping sky, the style the clouds are made in and the sky limit of the view. The scene steps it
// and builds the sky's frame from it, handing in what the sky needs of it each call, so the sky keeps no pointer to
// its scene. What happens to a piece that lands (a sheep, a cast into the shared room) stays with the scene.
class PastureSky {
public:
    // The clouds' look: their size factor, the softness of their edges and how ragged they are.
    struct Style {
        float cloudScale = 1;
        float cloudSoftness = 0.24f;
        float cloudRagged = 1;
    };

    // What a new cloud draws on of its scene: the scene's generator and its id counter, which the scene's sheep
    // share so that every draw and every id goes on in one sequence, and the view and theme kind it is made for.
    struct Draw {
        SplitMix64& rng;
        int& nextID;
        float2 size; // points
        Theme::Kind kind;
    };

    // What a move of the clouds needs of its scene besides its draws: the shared room's clock and whether the sky
    // follows it, the target under the pointer (a hovered cloud glows) and whether the pointer holds a piece.
    struct Step {
        Draw draw;
        double sharedTime = 0;
        bool sharedSky = false;
        std::optional<HitTarget> hovered;
        bool holding = false;
    };

    // The cloud scale that selects the compact sky of the Christmas-Eve bedroom's window.
    static constexpr float compactCloudScale = 0.76f;

    // An empty sky over the view through this camera, styled for the theme's kind, its sky limit found once.
    PastureSky(const Camera& camera, Theme::Kind kind);

    // A new cloud, not yet in the sky; takes an id and draws from the scene's generator.
    Cloud makeCloud(const Draw& draw, float x, float scale) const;
    // Replaces the sky with count evenly spread clouds.
    void restyleClouds(const Draw& draw, int count);
    // Replaces the sky with a shared room's loop of count clouds, each drawn with its place along the loop.
    void layOutShared(const Draw& draw, int count);
    // Drift, puff springs, glow, fade and renewal; the shared sky loops every member's clouds alike.
    void updateClouds(const Step& step, float dt);
    void updateVapors(float skyUnit, float dt);
    // Squeezes the clouds into the bedroom's window, or lets them out of it, at the style's new cloud scale.
    void rescale(bool entering, float cloudScale, float skyUnit);
    // Empties the sky and its loop; the pieces and vapours stay.
    void clear();
    // Lets every piece and vapour go at once.
    void dropPieces();

    Cloud* cloudWithID(int id);
    const Cloud* cloudWithID(int id) const;
    // Whether a piece or a vapour is still moving.
    bool isBusy() const { return !blobs_.empty() || !vapors_.empty(); }
    // What the sky's frame reads, for a view of this size through this camera.
    SkyView view(const Camera& camera, const Theme& theme, float2 size, double time, bool sharedSky) const;

    // Clouds are found by id or by their index in this list, so they are renewed in place, never replaced.
    std::vector<Cloud>& clouds() { return clouds_; }
    const std::vector<Cloud>& clouds() const { return clouds_; }
    // The pieces; the pointer's held piece is always one of them.
    std::vector<std::shared_ptr<Blob>>& blobs() { return blobs_; }
    const std::vector<std::shared_ptr<Blob>>& blobs() const { return blobs_; }
    // The piece the pointer drags, or none.
    const std::shared_ptr<Blob>& dragging() const { return dragging_; }
    void setDragging(std::shared_ptr<Blob> piece) { dragging_ = std::move(piece); }
    std::vector<Vapor>& vapors() { return vapors_; }
    const std::vector<Vapor>& vapors() const { return vapors_; }
    // One place along the shared loop per cloud while a room's sky is laid out, else empty.
    std::vector<float>& skyOffsets() { return skyOffsets_; }
    const std::vector<float>& skyOffsets() const { return skyOffsets_; }
    // Fraction of the view height from the top down to just above the highest near ground; fixed once made.
    float skyLimit() const { return skyLimit_; }
    const Style& style() const { return style_; }
    void setStyle(const Style& style) { style_ = style; }

private:
    // The topmost screen row, as a fraction of the height from the top, at which ground within reach shows anywhere
    // across the width; 1 when none does.
    static float scanSkyLimit(const Camera& camera);
    void renewCloud(const Draw& draw, Cloud& cloud) const;

    std::vector<Cloud> clouds_;
    std::vector<std::shared_ptr<Blob>> blobs_;
    std::shared_ptr<Blob> dragging_;
    std::vector<Vapor> vapors_;
    std::vector<float> skyOffsets_;
    float skyLimit_ = 0.97f;
    Style style_;
};

} // namespace fernlow::scene
