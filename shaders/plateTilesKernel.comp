#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The plate grid's tiles (plateGridVS) sorted by the cloud shadows that can fall on them, so that a frame's shadow
// stage runs only over tiles a shadow reaches and each of its pixels sums only those shadows.
//
// Step 0, once per field: what the ground under each tile can be, the box of its ground x and z and the range of its
// view depth, over the field texels its corners are read from and one more on every side (the filter's and the
// interpolation's slack). Tile row r is the grid row between texel rows r - 1 and r.
//   tile: x lowest, x highest, z lowest, z highest; depth lowest, depth highest, 1 when a value is not finite, 0
// Step 1, every shadowed frame: per tile of the grid (from its first row, counts.z) the shadows whose ellipse lies
// over its box while its depth is within the shadows' reach, in order; a tile with a value that is not finite takes
// every shadow. Tiles with shadows go to the front of the order, the others from its middle (shape.w on), each
// counted into its draw's instance count.
//   order entry: grid tile, shadow indices four bits each in rising order, shadow count, 0
layout(binding = COMPUTE_TEXTURE(0)) uniform sampler2D field;
layout(std430, binding = COMPUTE_BUFFER(0)) buffer Tiles { vec4 tiles[]; };
// tiles across, tile rows of the field (step 0) or of the grid (step 1), grid columns per tile, step 1's order
// offset of the tiles without shadows or 0 for step 0
layout(std430, binding = COMPUTE_BUFFER(1)) readonly buffer Shape { vec4 shape; };
layout(std430, binding = COMPUTE_BUFFER(2)) readonly buffer FrameUniformsComputeBlock { FRAME_UNIFORMS_FIELDS } u;
layout(std430, binding = COMPUTE_BUFFER(3)) writeonly buffer Order { uvec4 order[]; };
// Two indirect draws: vertex count, instance count, first vertex, first instance.
layout(std430, binding = COMPUTE_BUFFER(4)) buffer Draws { uint draws[8]; };

layout(local_size_x = 64) in;

void bound(int id, int across, int columns) {
    ivec2 size = textureSize(field, 0);
    int row = id / across;
    // Grid column j lies on texel column j - 1.
    int first = (id - row * across) * columns - 1;
    vec2 lo = vec2(3.0e38);
    vec2 hi = vec2(-3.0e38);
    float near = 3.0e38;
    float far = -3.0e38;
    float odd = 0.0;
    for (int y = row - 2; y <= row + 1; ++y) {
        for (int x = first - 1; x <= first + columns + 1; ++x) {
            vec4 g = texelFetch(field, clamp(ivec2(x, y), ivec2(0), size - 1), 0);
            if (any(isnan(g.xyz)) || any(isinf(g.xyz))) odd = 1.0;
            lo = min(lo, g.xy);
            hi = max(hi, g.xy);
            near = min(near, g.z);
            far = max(far, g.z);
        }
    }
    vec2 pad = 0.01 + 1.0e-3 * max(abs(lo), abs(hi));
    tiles[2 * id] = vec4(lo.x - pad.x, hi.x + pad.x, lo.y - pad.y, hi.y + pad.y);
    tiles[2 * id + 1] = vec4(near - 0.01 - 1.0e-3 * abs(near), far + 0.01 + 1.0e-3 * abs(far), odd, 0.0);
}

void sort(int id, int across) {
    int tile = int(u.counts.z) * across + id;
    vec4 box = tiles[2 * tile];
    vec4 depth = tiles[2 * tile + 1];
    bool odd = depth.z > 0.5;
    bool within = depth.y > 0.0 && depth.x <= 400.0;
    int shadows = clamp(int(u.counts.x), 0, 8);
    uint list = 0u;
    int count = 0;
    for (int i = 0; i < shadows; ++i) {
        vec4 c = u.cloudShadow[i];
        vec2 e = vec2(c.z * (clamp(c.x, box.x, box.y) - c.x), 0.69 * c.z * (clamp(c.y, box.z, box.w) - c.y));
        if (odd || (within && c.w != 0.0 && dot(e, e) < 1.01)) {
            list |= uint(i) << (4 * count);
            count += 1;
        }
    }
    if (count > 0) {
        order[atomicAdd(draws[1], 1u)] = uvec4(uint(id), list, uint(count), 0u);
    } else {
        order[uint(shape.w) + atomicAdd(draws[5], 1u)] = uvec4(uint(id), 0u, 0u, 0u);
    }
}

void main() {
    int across = int(shape.x);
    int id = int(gl_GlobalInvocationID.x);
    if (id >= across * int(shape.y)) return;
    if (shape.w > 0.0) {
        sort(id, across);
    } else {
        bound(id, across, int(shape.z));
    }
}
