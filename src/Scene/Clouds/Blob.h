#pragma once

#include "SceneBase/Vector.h"

#include <variant>

namespace fernlow::scene {

// A piece of cloud pulled out of the sky. The scene's piece list and its dragged piece may hold the same object, so
// pieces live behind shared pointers.
struct Blob {
    // Where the piece is in its short life; the cases carry what that stage needs.
    struct Phase {
        struct Attached { // still part of its cloud, stretched by the pointer
            friend bool operator==(const Attached&, const Attached&) = default;
        };
        struct Carried { // torn off and following the pointer
            friend bool operator==(const Carried&, const Carried&) = default;
        };
        struct Falling { // falling to a world point from a screen point
            float3 ground; // metres
            float2 from;   // points
            float scale = 1; // the piece's scale when it was let go
            float t = 0;   // progress 0..1
            friend bool operator==(const Falling&, const Falling&) = default;
        };
        struct Returning { // flying back to the cloud with that id
            int cloud = 0;
            friend bool operator==(const Returning&, const Returning&) = default;
        };
        struct Dissolving { // fading out
            float t = 0;
            friend bool operator==(const Dissolving&, const Dissolving&) = default;
        };

        std::variant<Attached, Carried, Falling, Returning, Dissolving> value;

        static Phase attached() { return {Attached{}}; }
        static Phase carried() { return {Carried{}}; }
        static Phase falling(float3 ground, float2 from, float scale, float t) { return {Falling{ground, from, scale, t}}; }
        static Phase returning(int cloud) { return {Returning{cloud}}; }
        static Phase dissolving(float t) { return {Dissolving{t}}; }

        template <typename Case> bool is() const { return std::holds_alternative<Case>(value); }
        template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }

        friend bool operator==(const Phase&, const Phase&) = default;
    };

    float2 pos;          // points
    float2 vel;          // points per second, of the spring motions
    float radius = 0;    // sky units
    Phase phase = Phase::attached();
    int cloud = 0;       // id of the cloud it came from
    float2 anchor;       // sky units from the cloud's centre, where it was grabbed
    int sourcePuff = 0;  // index of the puff it was pulled from
    bool detached = false;
    bool mirrored = false; // shows another member's cast in a shared room
    float neck = 1;      // strength of the neck drawn to the cloud
    float seed = 0;
    float alpha = 1;
    float scale = 1;     // drawing scale

    Blob() = default;
    Blob(float2 pos, float radius, int cloud, float2 anchor, int sourcePuff, float seed)
        : pos(pos), radius(radius), cloud(cloud), anchor(anchor), sourcePuff(sourcePuff), seed(seed) {}
};

} // namespace fernlow::scene
