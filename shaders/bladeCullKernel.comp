#version 450 core
#include "Common.glsl"
#define BAKE_BINDING COMPUTE_BUFFER(0)
#define BAKE_BLOCK BakeComputeBlock
#include "Bake.glsl"
#include "StoredBlade.glsl"

// The blades one view can show, in grid order, so that the draw that follows runs only their vertices and runs them
// in the order the whole grid would (equal depths then resolve alike). Three steps, chosen by step.x:
//   0  per group of 256 blades: which are in view, each one's place among its group's, the group's count;
//   1  one thread: the groups' places in the list, and the indirect draw (9 vertices, that many instances);
//   2  each blade in view copies its record to its place.
// step.y is the view: 0 the eye of this pass, 1 to 3 the sun's cascade 0 to 2. For the eye the test is the one the
// per-vertex stage makes (storedBladeVS no longer makes it); for the cascades it is the shadow stage's, a little
// wider, so a blade that stage keeps is never left out here. Then a blade must reach a pixel centre of the view.
layout(std430, binding = COMPUTE_BUFFER(1)) readonly buffer StoredBlades { StoredBlade blades[]; };
layout(std430, binding = COMPUTE_BUFFER(2)) readonly buffer Step { vec4 step; };
layout(std430, binding = COMPUTE_BUFFER(3)) buffer Places { uint places[]; };
layout(std430, binding = COMPUTE_BUFFER(4)) buffer Groups { uint groups[]; };
layout(std430, binding = COMPUTE_BUFFER(5)) writeonly buffer Visible { StoredBlade visible[]; };
layout(std430, binding = COMPUTE_BUFFER(6)) writeonly buffer Indirect { uint draw[4]; };

layout(local_size_x = 256) in;

shared uint counts[256];

const uint none = 0xffffffffu;

// Whether a blade a view's test keeps can reach a pixel of that view at all: the box of its nine corners, placed
// as storedBladeVS or storedBladeShadowVS places them, must hold a pixel centre of the target (with a margin far
// above the rounding of the rasteriser's fixed point). A blade that reaches none draws nothing, so leaving it out
// changes no pixel and no depth.
bool reachesAPixel(Blade b, int view) {
    vec2 size = SLOT(400).zw;
    mat4 lightClip = mat4(1.0);
    if (view > 0) {
        size = vec2(round(1.0 / SLOT(720).z));
        lightClip = bakeMatrix(528 + 64 * (view - 1));
        b.width *= 1.6;
    }
    vec2 lo = vec2(1e30);
    vec2 hi = vec2(-1e30);
    for (int v = 0; v < 9; ++v) {
        float t = v >= 8 ? 1.0 : float(v >> 1) / 4.0;
        float side = v >= 8 ? 0.0 : ((v & 1) == 0 ? -1.0 : 1.0);
        vec3 point = bladePoint(b, t, side);
        vec4 clip = view > 0 ? lightClip * vec4(point, 1.0) : lensClip(point);
        // Near the eye's plane the clipper cuts the blade: keep it.
        if (clip.w < 0.001) return true;
        vec2 p = (clip.xy / clip.w * 0.5 + 0.5) * size;
        lo = min(lo, p);
        hi = max(hi, p);
    }
    lo = max(lo - 0.01, vec2(0.0));
    hi = min(hi + 0.01, size);
    // A centre i + 0.5 lies in [lo, hi] when the last one below hi is not before the first one above lo.
    return all(greaterThanEqual(floor(hi - 0.5), ceil(lo - 0.5)));
}

bool inView(uint index) {
    StoredBlade s = blades[index];
    int flags = int(s.lookFlags.z);
    if ((flags & 2) != 0) return false;
    vec3 root = s.rootDistance.xyz;
    int view = int(step.y);
    if (view == 0) {
        if ((flags & 1) != 0) return false;
        vec4 rootClip = lensClip(root);
        vec4 tipClip = lensClip(root + vec3(0.0, tallestBlade, 0.0));
        float margin = 1.1 + 0.6 / max(rootClip.w, 0.1);
        if (rootClip.w <= 0.05 || abs(rootClip.x) > margin * rootClip.w || tipClip.y < -1.05 * tipClip.w) return false;
        return reachesAPixel(loadBlade(s), 0);
    }
    vec4 p = bakeMatrix(528 + 64 * (view - 1)) * vec4(root, 1.0);
    if (any(greaterThan(abs(p.xy), vec2(1.07)))) return false;
    return reachesAPixel(loadBlade(s), view);
}

void main() {
    uint count = uint(SLOT(464).x) * uint(SLOT(464).y);
    uint index = gl_GlobalInvocationID.x;
    uint local = gl_LocalInvocationID.x;
    int which = int(step.x);
    if (which == 0) {
        bool shown = index < count && inView(index);
        counts[local] = shown ? 1u : 0u;
        barrier();
        // An inclusive scan of the group's marks, in place.
        for (uint d = 1u; d < 256u; d <<= 1) {
            uint add = local >= d ? counts[local - d] : 0u;
            barrier();
            counts[local] += add;
            barrier();
        }
        if (index < count) places[index] = shown ? counts[local] - 1u : none;
        if (local == 255u) groups[gl_WorkGroupID.x] = counts[255];
    } else if (which == 1) {
        if (index != 0u) return;
        uint groupCount = (count + 255u) / 256u;
        uint total = 0u;
        for (uint g = 0u; g < groupCount; ++g) {
            uint n = groups[g];
            groups[g] = total;
            total += n;
        }
        draw[0] = 9u;
        draw[1] = total;
        draw[2] = 0u;
        draw[3] = 0u;
    } else {
        if (index >= count) return;
        uint place = places[index];
        if (place != none) visible[groups[gl_WorkGroupID.x] + place] = blades[index];
    }
}
