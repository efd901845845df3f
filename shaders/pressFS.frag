#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// Where the grass is pressed flat. A map texel covers the ground point breeze.xy + uv x breeze.zw (the live-blade
// rectangle); each press is (x, z, radius) in metres with its strength in w, and it pushes the blades away from its
// centre, along pressLean where that is set.
FRAGMENT_FRAME_UNIFORMS;

layout(location = 0) in vec2 mapUV;
layout(location = 0) out vec4 pressed;

void main() {
    vec2 point = u.breeze.xy + mapUV * u.breeze.zw;
    int count = clamp(int(u.pressCount.x), 0, 24);
    vec2 push = vec2(0.0);
    float amount = 0.0;
    for (int i = 0; i < count; ++i) {
        vec4 press = u.press[i];
        vec2 away = point - press.xy;
        float reach = 1.0 - smooth01(length(away) / max(press.z, 0.01));
        float strength = reach * clamp(press.w, 0.0, 1.0);
        vec2 lean = dot(u.pressLean[i].xy, u.pressLean[i].xy) > 0.0 ? u.pressLean[i].xy : normalize(away + 1e-5);
        push += lean * strength;
        amount = max(amount, strength);
    }
    pressed = vec4(push, amount, 1.0);
}
