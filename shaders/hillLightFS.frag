#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// The light of the land, once per bake, on a polar map over the whole ground: r is how much of the sun reaches the
// point past the hills (soft, by marching towards the sun), g how much of the sky it sees (from the horizon heights
// around it).

layout(location = 0) in vec2 uv;
layout(location = 0) out vec2 light;

void main() {
    vec2 xz = hillPoint(uv);
    vec3 p = terrainPoint(xz) + vec3(0.0, 0.05, 0.0);
    vec3 L = sunDirection();
    float sun = 1.0;
    float s = 1.5;
    for (int i = 0; i < 15; ++i) {
        vec3 q = p + L * s;
        float gap = q.y - terrainHeight(q.x, q.z);
        // The penumbra widens with the distance to the occluder, as under a real sun.
        sun = min(sun, clamp(gap / (0.02 * s) + 0.5, 0.0, 1.0));
        s *= 1.7;
    }
    float open = 0.0;
    for (int k = 0; k < 5; ++k) {
        float a = float(k) * (PI * 0.4) + 0.4;
        vec2 dir = vec2(cos(a), sin(a));
        float horizon = 0.0;
        float reach = 2.0;
        for (int j = 0; j < 4; ++j) {
            float h = terrainHeight(xz.x + dir.x * reach, xz.y + dir.y * reach) - p.y;
            horizon = max(horizon, h / reach);
            reach *= 3.2;
        }
        open += 1.0 - clamp(atan(horizon) / (PI * 0.5), 0.0, 1.0) * 1.6;
    }
    light = vec2(sun, clamp(open / 5.0, 0.15, 1.0));
}
