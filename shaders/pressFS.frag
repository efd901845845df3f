#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// Where the grass is pressed. A map texel covers the ground point breeze.xy + uv x breeze.zw (the live-blade
// rectangle). Each press is an ellipse on the ground, (x, z, 1 / radius along x, 1 / radius along z) in metres; its
// look is (how deep it presses, the ring's place in radii, the ring's strength, a shading weight) and its lean the
// direction its grass is swept, which wins over the push away from the centre. The ring is the ripple a touch sends
// through the grass: blades bent outward on a circle that grows as the touch ages.
// Output: x, y the push along ground x and z; z how flat the grass lies; w the shading weight.
FRAGMENT_FRAME_UNIFORMS;

layout(location = 0) in vec2 mapUV;
layout(location = 0) out vec4 pressed;

void main() {
    vec2 point = u.breeze.xy + mapUV * u.breeze.zw;
    int count = clamp(int(u.pressCount.x), 0, 24);
    vec2 push = vec2(0.0);
    float amount = 0.0;
    float shading = 0.0;
    for (int i = 0; i < count; ++i) {
        vec4 press = u.press[i];
        vec4 look = u.pressLook[i];
        vec2 offset = point - press.xy;
        float r = length(offset * max(press.zw, vec2(0.01)));
        // Out of reach of both the press and its ring: nothing to add.
        if (r > max(1.0, look.y + 0.6)) continue;
        vec2 away = dot(offset, offset) > 1e-8 ? normalize(offset) : vec2(0.0);
        float inside = 1.0 - smooth01(r);
        float depth = clamp(look.x, 0.0, 1.0);
        vec2 lean = u.pressLean[i].xy;
        // Grass pressed flat lies away from what presses it, unless the press sweeps it one way.
        push += (dot(lean, lean) > 0.0 ? lean : away * depth) * inside;
        float ring = (r - look.y) / 0.22;
        push += away * clamp(look.z, 0.0, 1.0) * exp(-ring * ring);
        amount = max(amount, inside * depth);
        shading = max(shading, inside * clamp(look.w, 0.0, 1.0));
    }
    pressed = vec4(push, amount, shading);
}
