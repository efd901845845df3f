#pragma once

#include "Frame/FrameData.h"
#include "Scene/Live/MemberScreen.h"

#include <map>
#include <string>
#include <vector>

namespace fernlow::scene {

class Simulation;

// The sheep pass of a frame: one record per shown sheep, sorted far to near into the frame, with what the rest of
// the frame needs from it: where the members' sheep stand on screen, and the hearts and sleep marks, which are drawn
// in front of every sheep.
struct FrameSheep {
    std::map<std::string, MemberScreen, std::less<>> memberScreens;
    // Stroke sprites in pixels, not yet lit.
    std::vector<frame::SpriteInstance> hearts;

    // Fills frame.sheep from the scene, after the frame's uniforms (the records read its cloud shadows and wind).
    // When more sheep show than the compositor can draw, the farthest are the ones left out.
    static FrameSheep build(const Simulation& scene, frame::FrameData& frame, float scale);
};

} // namespace fernlow::scene
