#version 450 core
#include "Common.glsl"
#include "Instancing.glsl"
#define BAKE_BINDING VERTEX_BUFFER(0)
#define BAKE_BLOCK BakeVertexBlock
#include "Bake.glsl"

// Meadow flowers on their own polar grid over the near meadow: a small quad turned to the eye, standing on its stem
// among the blades. Only a share of the cells set by the theme's flower density holds one, in drifts.

layout(location = 0) out vec2 corner;
layout(location = 1) out vec3 world;
layout(location = 2) flat out vec4 kind; // palette entry, shade, distance, petals

void main() {
    uint index = uint(instanceIndex());
    uint theta = uint(SLOT(464).z);
    uint radial = uint(SLOT(464).w);
    uint row = index / theta;
    uint column = index - row * theta;
    float knee = SLOT(432).x;
    // Flowers stand within the first 60 m, spread evenly over the ground's area.
    float total = rowArea(60.0, knee);
    float d = rowDistance((float(row) + hashF(index, 21u)) / float(radial) * total, knee);
    float s = (float(column) + hashF(index, 22u)) / float(theta);
    vec2 xz = polarPoint(d, s, SLOT(432).z);
    float drift = smooth01((vnoise(xz * 0.18 + 31.0) - 0.35) * 2.5);
    // Flowers close at night: under a weak sun they are left out.
    float daylight = smooth01((dot(sunColour(), vec3(0.2126, 0.7152, 0.0722)) - 0.9) * 2.0);
    float keep = SLOT(480).w * drift * 0.25 * daylight * (1.0 - 0.6 * smooth01((d - 20.0) / 40.0));
    vec3 root = terrainPoint(xz);
    vec4 rootClip = lensClip(root);
    bool outside = rootClip.w <= 0.05 || abs(rootClip.x) > 1.2 * rootClip.w || rootClip.y < -1.3 * rootClip.w;
    if (hashF(index, 23u) >= keep || outside || snowCover(xz) > 0.6) {
        gl_Position = vec4(0.0, 0.0, -2.0, 1.0);
        corner = vec2(0.0);
        world = root;
        kind = vec4(0.0);
        return;
    }
    float size = mix(0.011, 0.022, hashF(index, 24u)) * max(1.0, d / knee * 0.8);
    float stem = mix(0.12, 0.34, hashF(index, 25u));
    vec3 centre = root + vec3(0.0, stem, 0.0);
    corner = quadCorner(gl_VertexID) * 2.0 - 1.0;
    // Turned to the eye, tilted a little towards the sky.
    vec3 right = eyeRight();
    vec3 up = normalize(eyeUp() + vec3(0.0, 0.0, 0.35));
    world = centre + (right * corner.x + up * corner.y * 0.8) * size;
    // Drifts of one kind: a patch of buttercups here, clover there, with strays of the others.
    float pick = hashF(index, 26u) < 0.7 ? vnoise(xz * 0.07 + 57.0) : hashF(index, 29u);
    kind = vec4(min(floor(pick * 4.0), 3.0), hashF(index, 27u), d, floor(5.0 + hashF(index, 28u) * 3.0));
    gl_Position = lensClip(world);
}
