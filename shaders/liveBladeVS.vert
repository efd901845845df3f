#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// One near grass blade per instance, from its 40-byte record (as the bake's live-blade kernel writes it): root
// x, y, z; live mark and height; root width and bend; lean; root colour with the sway phase; tip colour with the
// share of sunlight; the direction across the blade. The strip climbs the blade in `segments` pieces, two vertices
// a level and one at the tip, along the same curve the bake draws its blades with, so that a live blade stands
// exactly where a baked one would. The breeze map, the gusts and the pointer bend it; the press map flattens it.
VERTEX_FRAME_UNIFORMS;
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer BladeVertexBlock { uint words[]; };
layout(std430, binding = VERTEX_BUFFER(2)) readonly buffer RunVertexBlock {
    mat4 viewProj;
    vec4 ground; // x origin, z origin, 1 / width, 1 / depth of the ground the maps cover
    vec4 run;    // segments, widen
};
layout(binding = VERTEX_TEXTURE(0)) uniform sampler2D breeze;
layout(binding = VERTEX_TEXTURE(1)) uniform sampler2D pressMap;

const uint bladeWords = 10u;

layout(location = 0) out float along;
layout(location = 1) out vec3 colour;
layout(location = 2) flat out float sunShare;
layout(location = 3) out float glint;

void main() {
    uint base = uint(instanceIndex()) * bladeWords;
    vec3 root = vec3(uintBitsToFloat(words[base]), uintBitsToFloat(words[base + 1u]), uintBitsToFloat(words[base + 2u]));
    float height = unpackHalf2x16(words[base + 3u] >> 16).x;
    vec2 widthBend = unpackHalf2x16(words[base + 4u]);
    vec2 lean = unpackHalf2x16(words[base + 5u]);
    vec4 rootColour = unpackUnorm4x8(words[base + 6u]);
    vec4 tipColour = unpackUnorm4x8(words[base + 7u]);
    vec2 face = unpackHalf2x16(words[base + 8u]);

    float segments = max(run.x, 1.0);
    int level = gl_VertexID >> 1;
    bool tip = gl_VertexID >= int(2.0 * segments);
    float t = tip ? 1.0 : min(float(level), segments) / segments;
    float side = tip ? 0.0 : float(gl_VertexID & 1) * 2.0 - 1.0;

    // The wind: the breeze map's slow push, the gusts' sway and a flutter of the tips, each blade in its own phase.
    vec2 mapUV = (root.xz - ground.xy) * ground.zw;
    vec4 wind = textureLod(breeze, mapUV, 0.0);
    vec4 press = textureLod(pressMap, mapUV, 0.0);
    float phase = rootColour.a * 6.2831853;
    float sway = u.sway.x * cos(phase) + u.sway.y * sin(phase);
    float flutter = 0.6 * (u.flutter.x * cos(2.0 * phase) + u.flutter.y * sin(2.0 * phase)) +
                    0.4 * (u.flutter.z * cos(3.0 * phase) + u.flutter.w * sin(3.0 * phase));
    float strength = clamp(u.wind.z, 0.0, 2.0);
    vec2 windDir = length(u.wind.xy) > 0.0 ? normalize(u.wind.xy) : vec2(1.0, 0.0);
    vec2 push = wind.xy * 0.32 * strength + windDir * strength * (0.12 + 0.08 * sway) +
                windDir * flutter * (0.05 + 0.12 * clamp(wind.z, 0.0, 1.0)) * strength;
    // The pointer stirs the grass it passes over.
    vec2 away = root.xz - u.cursor.xy;
    float reach = max(u.cursor.z, 0.01);
    float stir = clamp(u.cursor.w, 0.0, 1.0) * (1.0 - smooth01(length(away) / reach));
    push += (length(away) > 0.001 ? normalize(away) : windDir) * stir * 0.9;
    // Pressed grass lies down, away from what presses it.
    float flattened = clamp(press.z, 0.0, 1.0);
    push += press.xy * 1.1;

    vec2 bend = lean * widthBend.y + push;
    float amount = length(bend);
    if (amount > 1.15) bend *= 1.15 / amount;
    amount = min(amount, 1.15);
    float h = height * (1.0 - 0.55 * flattened);
    float y = h * (t - 0.5 * amount * amount * t * t);
    float taper = pow(1.0 - t, 0.75) * (1.0 - 0.12 * t);
    vec3 world = root + vec3(bend.x * h * t * t, max(y, 0.0), bend.y * h * t * t);
    world += vec3(face.x, 0.0, face.y) * (side * 0.5 * widthBend.x * run.y * taper);

    along = t;
    // The colours were graded like the plate and stored with a 2.2 gamma. They are blended along the blade by the
    // curve the kernel put in the live mark, so that the middle of the blade takes its own graded colour.
    float mark = float(words[base + 3u] & 0xFFFFu);
    float curve = mark > 1.5 ? mark / 8192.0 : 1.0;
    colour = mix(pow(rootColour.rgb, vec3(2.2)), pow(tipColour.rgb, vec3(2.2)), pow(t, curve));
    sunShare = tipColour.a;
    glint = clamp(0.5 + 0.5 * flutter, 0.0, 1.0) * t * t;
    gl_Position = viewProj * vec4(world, 1.0);
}
