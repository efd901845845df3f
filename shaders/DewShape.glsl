// The dews beside the user's sheep: a faint frosted glow behind the cluster (sprite kind 9) and the drops
// themselves (kind 10), clear beads that show the meadow through them, bent and tinted by the friend's flower.

// Linear colours of the eight flowers, in the order of their raw values.
const vec3 dewFlowers[8] = vec3[8](vec3(0.16, 0.34, 0.98), vec3(0.98, 0.3, 0.46), vec3(0.56, 0.4, 0.96),
                                   vec3(1.0, 0.46, 0.05), vec3(0.22, 0.76, 0.42), vec3(0.9, 0.12, 0.12),
                                   vec3(1.0, 0.94, 0.76), vec3(0.09, 0.5, 0.12));

vec3 dewTint(float kind) {
    int k = int(floor(kind + 0.5));
    return k < 0 || k > 7 ? vec3(0.8, 0.9, 1.0) : dewFlowers[k];
}

// pos.zw are the half extents, shape.w the edge softness; extra.y (the number of drops) makes a fuller cluster a
// little brighter. Returns colour and coverage.
vec4 dewBackdrop(SpriteInstance sprite, vec2 local, vec3 light) {
    vec2 half_ = max(sprite.pos.zw, vec2(1.0));
    float corner = min(half_.x, half_.y);
    vec2 q = abs(local) - (half_ - vec2(corner));
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - corner;
    float soft = max(sprite.shape.w * 6.0, 1.0);
    float inside = 1.0 - smooth01((d + soft) / soft);
    float fullness = clamp(sprite.extra.y / 4.0, 0.25, 1.0);
    return vec4(light * vec3(0.92, 0.97, 1.0), inside * (0.035 + 0.03 * fullness));
}

// pos.z is the radius in pixels; color holds how lit the drop is, how far it has opened, its opacity and its
// flower (-1 for the droplet reaching towards the pointer). below is the meadow under the drop's centre, seen
// bent through it.
vec4 dewDrop(SpriteInstance sprite, vec2 local, vec3 below, vec3 light) {
    float radius = max(sprite.pos.z, 0.5);
    vec2 p = local / radius;
    float r = length(p);
    float edge = 1.0 - smooth01((r - 1.0) * radius / 1.2 + 0.5);
    if (edge <= 0.0) return vec4(0.0);
    float lit = clamp(sprite.color.x, 0.0, 1.0);
    float open = clamp(sprite.color.y, 0.0, 1.0);
    vec3 tint = dewTint(sprite.color.w);
    // A bead: the meadow seen upside down and darker towards the rim, a cool sky sheen on the upper half.
    float rim = smooth01((r - 0.55) / 0.45);
    vec3 body = below * mix(vec3(1.08), vec3(0.72, 0.8, 0.9), rim);
    body += light * vec3(0.55, 0.68, 0.82) * 0.35 * clamp(-p.y * 0.8 + 0.2, 0.0, 1.0) * rim;
    // The friend's colour glows inside as the drop opens up; five soft petals show once it is well open.
    float angle = atan(p.y, p.x);
    float petals = 0.5 + 0.5 * cos(5.0 * angle + 1.2);
    float bloom = (1.0 - smooth01((r - 0.25 - 0.35 * open * petals) / 0.25)) * smooth01((open - 0.15) / 0.5);
    body = mix(body, tint * light * 1.1, clamp(0.22 + 0.6 * bloom, 0.0, 0.85));
    // A bright highlight up and to the left, and a small caustic low on the other side.
    float spot = 1.0 - smooth01(length(p - vec2(-0.36, -0.42)) / 0.3);
    float caustic = 1.0 - smooth01(length(p - vec2(0.3, 0.5)) / 0.28);
    body += light * (0.9 * spot * spot) + tint * light * 0.35 * caustic;
    // A lit drop stands out with a thin bright ring.
    float ring = (1.0 - smooth01(abs(r - 0.93) * radius / 1.5)) * lit;
    body = mix(body, light * vec3(1.0, 0.98, 0.92), 0.7 * ring);
    float coverage = edge * mix(0.72, 0.92, max(rim, lit));
    return vec4(body, coverage);
}
