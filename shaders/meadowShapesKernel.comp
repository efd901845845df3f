#version 450 core
#include "Common.glsl"
#define BAKE_BINDING COMPUTE_BUFFER(0)
#define BAKE_BLOCK BakeComputeBlock
#include "Bake.glsl"

// The ground's mesh points and the flowers of a bake, worked out once for all its passes: neither depends on the
// pass (only the lens and the jitter do). One invocation per ground point (641 columns of 701 rows), then one per
// flower cell.
//   ground point: world position, 0; normal, 0
//   flower: root, kept (1 or 0); centre, size; kind (palette entry, shade, distance, petals)
layout(std430, binding = COMPUTE_BUFFER(1)) writeonly buffer GroundPoints { vec4 ground[]; };
layout(std430, binding = COMPUTE_BUFFER(2)) writeonly buffer Flowers { vec4 flowers[]; };

layout(local_size_x = 64) in;

float bandDistance(float row) {
    float nearRows = SLOT(496).x;
    float farRows = SLOT(496).w;
    float split = SLOT(512).y;
    if (row <= nearRows) return 1.6 * pow(split / 1.6, row / nearRows);
    return split * pow(SLOT(512).z / split, (row - nearRows) / farRows);
}

void main() {
    uint columns = uint(SLOT(496).y) + 1u;
    uint rows = uint(SLOT(496).x + SLOT(496).w) + 1u;
    uint points = columns * rows;
    uint id = gl_GlobalInvocationID.x;
    if (id < points) {
        uint rowIndex = id / columns;
        float column = float(id - rowIndex * columns);
        float row = float(rowIndex);
        float d = bandDistance(row);
        vec2 xz = polarPoint(d, column / SLOT(496).y, SLOT(512).x);
        vec3 world = terrainPoint(xz);
        vec3 normal = terrainNormal(xz, world.y, max(0.05, d * 0.004));
        ground[2u * id] = vec4(world, 0.0);
        ground[2u * id + 1u] = vec4(normal, 0.0);
        return;
    }
    uint index = id - points;
    uint theta = uint(SLOT(464).z);
    uint radial = uint(SLOT(464).w);
    if (index >= theta * radial) return;
    uint row = index / theta;
    uint column = index - row * theta;
    float knee = SLOT(432).x;
    float total = rowArea(60.0, knee);
    float d = rowDistance((float(row) + hashF(index, 21u)) / float(radial) * total, knee);
    float s = (float(column) + hashF(index, 22u)) / float(theta);
    vec2 xz = polarPoint(d, s, SLOT(432).z);
    float drift = smooth01((vnoise(xz * 0.18 + 31.0) - 0.35) * 2.5);
    float daylight = smooth01((dot(sunColour(), vec3(0.2126, 0.7152, 0.0722)) - 0.9) * 2.0);
    float keep = SLOT(480).w * drift * 0.25 * daylight * (1.0 - 0.6 * smooth01((d - 20.0) / 40.0));
    vec3 root = terrainPoint(xz);
    bool kept = !(hashF(index, 23u) >= keep || snowCover(xz) > 0.6);
    float size = mix(0.011, 0.022, hashF(index, 24u)) * max(1.0, d / knee * 0.8);
    float stem = mix(0.12, 0.34, hashF(index, 25u));
    float pick = hashF(index, 26u) < 0.7 ? vnoise(xz * 0.07 + 57.0) : hashF(index, 29u);
    flowers[3u * index] = vec4(root, kept ? 1.0 : 0.0);
    flowers[3u * index + 1u] = vec4(root + vec3(0.0, stem, 0.0), size);
    flowers[3u * index + 2u] = vec4(min(floor(pick * 4.0), 3.0), hashF(index, 27u), d, floor(5.0 + hashF(index, 28u) * 3.0));
}
