#version 450 core
#include "Common.glsl"
#define BAKE_BINDING FRAGMENT_BUFFER(0)
#define BAKE_BLOCK BakeFragmentBlock
#include "Bake.glsl"

// The sky behind the meadow: a gradient from the horizon to the zenith, the glow around the sun, a band of haze
// along the horizon and, on night themes, stars, the milky way and the moon's glow.

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 aux;

float starField(vec3 dir, float density) {
    // Stars on a grid of direction cells; each cell holds at most one.
    vec2 p = vec2(atan(dir.x, -dir.z), asin(clamp(dir.y, -1.0, 1.0))) * 180.0;
    vec2 cell = floor(p);
    uint id = uint(int(cell.x) + 4096) * 8191u + uint(int(cell.y) + 4096);
    float has = hashF(id, 40u);
    if (has > 0.025 * density) return 0.0;
    vec2 at = cell + vec2(hashF(id, 41u), hashF(id, 42u));
    float r = length(p - at);
    float bright = pow(hashF(id, 43u), 4.0) * 2.0 + 0.1;
    return bright * exp(-r * r * 9.0);
}

void main() {
    vec2 size = plateSize();
    vec2 pixelUV = uv + SLOT(400).xy * 0.5;
    float a = (1.0 - 2.0 * pixelUV.y) * SLOT(416).y;
    float b = (2.0 * pixelUV.x - 1.0) * SLOT(416).x;
    vec3 dir = normalize(eyeForward() + eyeRight() * b + eyeUp() * a);

    vec3 sky = skyColour(dir);
    // Haze gathers along the horizon, warmer towards the sun.
    float haze = exp(-max(dir.y, 0.0) * 14.0);
    float towardSun = pow(max(dot(dir, sunDirection()), 0.0), 2.0);
    sky = mix(sky, mix(SLOT(272).xyz, SLOT(288).xyz, SLOT(288).w * towardSun) * 1.4, haze * 0.55);

    if (lightMode() > 1.5) {
        // The Christmas night: the sky deepens overhead and lifts towards the horizon, where the snow's light and
        // the moon's haze gather, and the moon, beyond the picture's edge, lays a pale glow across its side.
        float up = clamp(dir.y, 0.0, 1.0);
        vec3 overhead = SLOT(224).xyz * 0.56;
        vec3 low = SLOT(240).xyz * 1.6 + vec3(0.006, 0.01, 0.016);
        sky = mix(low, overhead, smooth01(1.0 - exp(-up * 9.0)));
        float m = max(dot(dir, normalize(SLOT(800).xyz)), 0.0);
        sky += vec3(0.42, 0.52, 0.72) * (0.05 * pow(m, 3.0) + 0.09 * pow(m, 14.0) + 0.25 * pow(m, 90.0));
    }

    float density = SLOT(784).x;
    if (density > 0.0 && dir.y > 0.0) {
        float lift = smooth01(dir.y * 6.0);
        sky += vec3(0.86, 0.92, 1.0) * starField(dir, density) * lift * 0.6;
        float milky = SLOT(784).z;
        if (milky > 0.0) {
            // A soft band across the sky, mottled by dust.
            vec3 pole = normalize(vec3(0.45, 0.35, 0.82));
            float band = exp(-pow(dot(dir, pole) * 4.2, 2.0));
            float dust = octaves3(vec2(atan(dir.x, -dir.z) * 9.0, dir.y * 14.0));
            sky += vec3(0.05, 0.06, 0.09) * milky * band * lift * (0.5 + dust);
        }
    }
    vec3 moon = SLOT(800).xyz;
    float moonRadius = SLOT(784).y;
    if (moonRadius > 0.0) {
        float m = dot(dir, moon);
        float disc = smooth01((m - cos(moonRadius)) / (1.0 - cos(moonRadius)) * 40.0);
        sky += vec3(1.0, 0.97, 0.9) * disc * 1.5 + vec3(0.04, 0.05, 0.07) * pow(max(m, 0.0), 60.0);
    }

    float far = SLOT(416).w;
    vec3 horizonPoint = eyePosition() + dir * far;
    colour = vec4(sky, 0.0);
    aux = vec4(horizonPoint.x, horizonPoint.z, far, 1.0);
}
