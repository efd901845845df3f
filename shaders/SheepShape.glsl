// A sheep in its quad, in metres around its feet (x across the screen, y up): a woolly body and a darker head on
// the side the sheep faces. Stages that include this bind the noise at fragment texture 0 and the fleece curls at
// fragment texture 3, and declare the frame uniforms first.
layout(binding = FRAGMENT_TEXTURE(0)) uniform sampler2D noise;
layout(binding = FRAGMENT_TEXTURE(3)) uniform sampler2D locks;

float ellipse(vec2 p, vec2 centre, vec2 radius, float soft) {
    float d = length((p - centre) / radius) - 1.0;
    return 1.0 - smooth01(d / soft + 0.5);
}

vec4 sheepColor(SheepInstance sheep, vec2 metres) {
    float presence = clamp(sheep.state.y, 0.0, 1.0);
    float squash = sheep.state.z > 0.0 ? sheep.state.z : 1.0;
    float facing = sheep.pose.x >= 0.0 ? 1.0 : -1.0;
    vec2 p = vec2(metres.x, metres.y / squash);
    float soft = 0.06 + clamp(sheep.place.w / max(sheep.place.z, 1.0), 0.0, 0.5);

    float curls = texture(locks, metres * 1.7 + sheep.state.w).r;
    float body = ellipse(p, vec2(0.0, 0.62), vec2(0.55, 0.36), soft);
    float head = ellipse(p, vec2(0.5 * facing, 0.74), vec2(0.17, 0.14), soft);
    float legs = step(abs(abs(p.x) - 0.28), 0.05) * step(p.y, 0.34) * step(0.0, p.y);

    vec3 wool = sheep.tint.rgb * (0.82 + 0.18 * curls);
    vec3 light = u.lightWarm.w > 0.0 ? u.lightWarm.rgb : vec3(1.0);
    vec3 dark = vec3(0.16, 0.13, 0.12);
    float woolAlpha = body;
    float darkAlpha = max(head, legs) * (1.0 - body);
    float alpha = clamp(woolAlpha + darkAlpha, 0.0, 1.0) * presence;
    vec3 rgb = (wool * light * woolAlpha + dark * darkAlpha) / max(woolAlpha + darkAlpha, 0.0001);
    return vec4(rgb * alpha, alpha);
}
