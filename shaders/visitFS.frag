#version 450 core
#include "Common.glsl"
#include "Records.glsl"

// The glass a sheep has come up to. The scene drawn offscreen shows through; the sheep's face is pressed against the
// pane from inside; its breath fogs the glass; what it writes (the ink mask) wipes the fog clear again; beads of
// condensation gather along the strokes. Lanes, in drawable pixels with y down:
//   head (centre, radius, tilt), body (centre, radii), pose (presence, nose press, shown, walking),
//   face (eyelids, blink, ear swing, lamb), look (gaze x, y, attention), tongue (lick, phase), flex (neck, breath
//   phase, sway x, y), glass (haze in mip levels, fog, glass unit, drops on), pen (nose x, y, ink radius in glass
//   units, ink shown), coat (wool colour lit, face darkness), light (colour, dusk), style (glass origin x, y, scarf,
//   lamb), step (gait, walking, seconds since the pen came down, reduced motion), scarfDye.
// A frame without drops binds the frame uniforms as drops, which hold at least twelve vectors, so the reads stay in
// bounds whatever the flag.
FRAGMENT_FRAME_UNIFORMS;
layout(std430, binding = FRAGMENT_BUFFER(1)) readonly buffer VisitFragmentBlock { VisitUniforms visit; };
layout(std430, binding = FRAGMENT_BUFFER(2)) readonly buffer DropFragmentBlock { vec4 drops[]; };
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D background;
layout(binding = FRAGMENT_TEXTURE(1)) uniform sampler2D noise;
layout(binding = FRAGMENT_TEXTURE(2)) uniform sampler2D inkMask;

layout(location = 0) in vec2 screenUV;
layout(location = 0) out vec4 color;

const vec2 maskCorner = vec2(-0.55, -0.4);
const vec2 maskSize = vec2(1.1, 0.55);
const vec2 noteMiddle = vec2(0.0, -0.115);

// Coverage of an ellipse at c with radii r, softened over `soft` units of the same space.
float ellipse(vec2 p, vec2 c, vec2 r, float soft) {
    float d = (length((p - c) / r) - 1.0) * min(r.x, r.y);
    return 1.0 - smooth01(d / soft + 0.5);
}

// A fleece edge: the radius wavers with the angle so the outline reads as curls.
float fleece(vec2 p, vec2 c, vec2 r, float curls, float soft) {
    vec2 d = (p - c) / r;
    float a = atan(d.y, d.x);
    float edge = 1.0 + 0.055 * sin(curls * a) + 0.03 * sin(2.3 * curls * a + 1.7);
    float e = (length(d) - edge) * min(r.x, r.y);
    return 1.0 - smooth01(e / soft + 0.5);
}

void over(inout vec4 dst, vec3 c, float a) {
    dst.rgb = mix(dst.rgb, c, a);
    dst.a = max(dst.a, a);
}

// The meadow's light on a lump of wool, as a factor on the wool's lit colour: the sun from its side of the screen
// with a soft wrap round the lump, the sky's cool in its shade and the creases between lumps darker. n is the
// lump's normal with y up, toward the viewer in z.
vec3 woolShade(vec3 n, float crease) {
    vec3 sun = length(u.sunScreen.xyz) > 0.01 ? normalize(u.sunScreen.xyz) : normalize(vec3(0.5, 0.6, 0.5));
    vec3 cool = u.lightCool.w > 0.0 ? u.lightCool.rgb : vec3(0.28, 0.3, 0.36);
    vec3 shade = cool / max(max(cool.r, cool.g), max(cool.b, 0.05));
    float direct = clamp((dot(n, sun) + 0.45) / 1.45, 0.0, 1.0);
    float skyward = 0.55 + 0.45 * n.y;
    vec3 lit = mix(shade * (0.5 + 0.12 * skyward), vec3(1.06), direct);
    return lit * mix(0.62, 1.0, crease);
}

// One lump of fleece: its cover and its light, drawn over what is there.
void lump(inout vec4 dst, vec2 p, vec2 c, float r, vec3 wool, float curl, float soft) {
    vec2 d = (p - c) / r;
    float a = fleece(p, c, vec2(r), 7.0, soft);
    if (a <= 0.0) return;
    float z = sqrt(max(1.0 - dot(d, d), 0.0));
    vec3 n = normalize(vec3(d.x, -d.y, z + 0.15));
    over(dst, wool * woolShade(n, smooth01(z * 1.6)) * (1.0 + 0.12 * curl), a);
}

void main() {
    vec2 px = screenUV * u.viewport.xy;
    float unit = max(visit.glass.z, 1.0);
    vec2 g = (px - visit.style.xy) / unit;
    vec2 noseGlass = (visit.pen.xy - visit.style.xy) / unit;
    float grain = texture(noise, screenUV * 3.0).r;

    vec3 sharp = textureLod(background, screenUV, 0.0).rgb;
    vec3 hazy = textureLod(background, screenUV, clamp(visit.glass.x, 0.0, 6.0)).rgb;

    // The sheep, in head units, turned with its tilt.
    vec4 sheep = vec4(0.0);
    float presence = clamp(visit.pose.x, 0.0, 1.0);
    if (presence > 0.0) {
        float R = max(visit.head.z, 1.0);
        float soft = 1.5 / R;
        vec2 d = px - visit.head.xy;
        float ct = cos(visit.head.w);
        float st = sin(visit.head.w);
        vec2 q = vec2(dot(d, vec2(ct, st)), dot(d, vec2(-st, ct))) / R;
        vec3 wool = visit.coat.rgb;
        vec3 faceColor = mix(wool * vec3(1.0, 0.95, 0.9), vec3(0.2, 0.17, 0.16) * visit.light.rgb, visit.coat.w);
        float lamb = visit.face.w;

        // Curls: the noise at the scale of a curl lifts and sinks the wool a little.
        float curl = texture(noise, px / (0.22 * R)).r - 0.5;
        // The body is a heap of lumps like a meadow sheep's, from its back rows to its front, each lit on its own;
        // the head lays a soft shadow on the wool under its chin.
        vec2 bodyR = max(visit.body.zw, vec2(1.0));
        vec2 b = (px - visit.body.xy) / bodyR;
        if (dot(b, b) < 2.0) {
            const vec3 lumps[9] = vec3[9](vec3(-0.5, -0.55, 0.5), vec3(0.5, -0.55, 0.5), vec3(0.0, -0.62, 0.48),
                                          vec3(-0.62, -0.05, 0.46), vec3(0.62, -0.05, 0.46), vec3(0.0, -0.1, 0.5),
                                          vec3(-0.38, 0.42, 0.5), vec3(0.38, 0.42, 0.5), vec3(0.0, 0.5, 0.45));
            vec4 heap = vec4(0.0);
            float scale = min(bodyR.x, bodyR.y);
            for (int i = 0; i < 9; ++i) {
                vec2 c = visit.body.xy + lumps[i].xy * bodyR;
                lump(heap, px, c, lumps[i].z * scale * 1.25, wool, curl, 1.5);
            }
            float chin = 1.0 - smooth01((length((q - vec2(0.0, 0.55)) / vec2(0.9, 0.6)) - 0.8) / 0.7);
            heap.rgb *= 1.0 - 0.3 * chin;
            over(sheep, heap.rgb, heap.a);
        }
        if (visit.style.z > 0.5) {
            vec3 dye = dot(visit.scarfDye.rgb, vec3(1.0)) > 0.0 ? visit.scarfDye.rgb : vec3(0.78, 0.2, 0.22);
            over(sheep, dye * visit.light.rgb, ellipse(q, vec2(0.0, 1.02), vec2(0.78, 0.2), soft));
        }
        float swing = 0.12 * visit.face.z;
        for (int side = -1; side <= 1; side += 2) {
            float s = float(side);
            float a = s * (0.38 + swing);
            vec2 e = q - vec2(s * 0.92, 0.02);
            vec2 er = vec2(cos(a) * e.x + sin(a) * e.y, -sin(a) * e.x + cos(a) * e.y);
            over(sheep, faceColor * 0.9, ellipse(er, vec2(0.0), vec2(0.4, 0.17) * (1.0 - 0.15 * lamb), soft));
        }
        float faceCover = ellipse(q, vec2(0.0, 0.18), vec2(0.6, 0.76), soft);
        over(sheep, faceColor * (0.9 + 0.1 * (1.0 - q.y)), faceCover);
        float cap = fleece(q, vec2(0.0, -0.52), vec2(0.74, 0.5) * (1.0 + 0.1 * lamb), 9.0, soft);
        vec2 cq = (q - vec2(0.0, -0.52)) / vec2(0.74, 0.5);
        vec3 capNormal = normalize(vec3(cq.x, -cq.y, sqrt(max(1.0 - dot(cq, cq), 0.0)) + 0.2));
        float tuft = fract(3.0 * (q.x + 0.74) / 1.48);
        float creases = smooth01(sin(3.14159 * tuft) * 1.8) * smooth01((1.0 - length(cq)) * 3.0 + 0.3);
        over(sheep, wool * woolShade(capNormal, mix(0.55, 1.0, creases)) * (1.0 + 0.12 * curl), cap);

        // Eyes: dark with a glint; the lids come down from above.
        for (int side = -1; side <= 1; side += 2) {
            vec2 c = vec2(float(side) * 0.29, 0.06);
            float eye = ellipse(q, c, vec2(0.1, 0.12), soft);
            vec2 pupil = c + clamp(visit.look.xy, -1.0, 1.0) * vec2(0.035, 0.04);
            vec3 eyeColor = mix(vec3(0.93, 0.92, 0.88), vec3(0.05), ellipse(q, pupil, vec2(0.07, 0.085), soft));
            eyeColor = mix(eyeColor, vec3(1.0), ellipse(q, pupil + vec2(-0.025, -0.035), vec2(0.022), soft));
            float lid = clamp(visit.face.x, 0.0, 1.0);
            float closedAbove = step(q.y, c.y - 0.12 + 0.24 * lid);
            over(sheep, mix(eyeColor * visit.light.rgb, faceColor * 0.85, closedAbove), eye);
        }

        // The nose is flattened against the glass: wider and paler where it presses.
        float press = clamp(visit.pose.y, 0.0, 1.0);
        vec2 noseR = vec2(0.28 + 0.08 * press, 0.15 + 0.03 * press);
        vec3 nose = mix(vec3(0.5, 0.38, 0.38), vec3(0.72, 0.58, 0.58), press) * visit.light.rgb;
        over(sheep, nose, ellipse(q, vec2(0.0, 0.72), noseR, soft));
        over(sheep, nose * 0.55, ellipse(q, vec2(-0.1, 0.72), vec2(0.045, 0.03), soft));
        over(sheep, nose * 0.55, ellipse(q, vec2(0.1, 0.72), vec2(0.045, 0.03), soft));
        float lick = clamp(visit.tongue.x, 0.0, 1.0);
        if (lick > 0.0) {
            float wag = 0.03 * sin(visit.tongue.y);
            over(sheep, vec3(0.86, 0.45, 0.5) * visit.light.rgb,
                 ellipse(q, vec2(wag, 0.9 + 0.08 * lick), vec2(0.12, 0.1 * lick + 0.01), soft) * step(0.001, lick));
        }
        sheep.a *= presence;
    }

    // Fog: over the note's part of the glass, thickened by the breath around the nose, wiped clear by the writing.
    float fog = clamp(visit.glass.y, 0.0, 1.0);
    float region = 1.0 - smooth01((length((g - noteMiddle) / vec2(0.66, 0.36)) - 0.7) / 0.3);
    float breath = exp(-dot(g - noseGlass, g - noseGlass) / 0.018) * clamp(visit.pose.y, 0.0, 1.0) *
                   (0.75 + 0.25 * sin(visit.flex.y));
    float mist = clamp(fog * region * (0.78 + 0.22 * grain) + 0.45 * breath, 0.0, 1.0);
    vec2 m = (g - maskCorner) / maskSize;
    float inked = 0.0;
    if (all(greaterThanEqual(m, vec2(0.0))) && all(lessThanEqual(m, vec2(1.0)))) {
        inked = texture(inkMask, m).r * clamp(visit.pen.w, 0.0, 1.0);
    }
    float cover = mist * (1.0 - inked);

    vec3 behind = mix(sharp, sheep.rgb, sheep.a);
    vec3 misted = mix(hazy, sheep.rgb, sheep.a * 0.8);
    misted = mix(misted, vec3(0.9, 0.92, 0.95) * max(visit.light.rgb, vec3(0.4)), 0.45);
    vec3 scene = mix(behind, misted, cover);
    // The wiped line is wet: a touch darker at its heart.
    scene *= 1.0 - 0.18 * inked * fog;

    if (visit.glass.w > 0.5) {
        for (int i = 0; i < 12; ++i) {
            vec4 drop = drops[i];
            if (visit.step.z < drop.z) {
                continue;
            }
            vec2 at = visit.style.xy + drop.xy * unit;
            float r = 0.011 * unit;
            vec2 o = (px - at) / max(r, 0.5);
            float bead = 1.0 - smooth01(length(o) - 0.6);
            float glint = 1.0 - smooth01(length(o - vec2(-0.3, -0.35)) * 3.0);
            scene = mix(scene, scene * 0.82, bead * fog);
            scene += vec3(0.35) * glint * bead * fog;
        }
    }
    color = vec4(scene, 1.0);
}
