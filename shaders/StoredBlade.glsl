// The blades of a bake, shaped once: bladeKernel writes one 64-byte record per blade of the grid, and every scene
// pass and shadow cascade reads it back instead of shaping the blade again for each of its nine vertices. A blade
// does not depend on the pass (only the lens and the jitter do), so the record is exactly what makeBlade gives.
//   0  root x, y, z; the row's distance
//   1  height, width, bend, dry
//   2  lean x, z; face x, z
//   3  shade, snow cover at the root, flags (1 live, 2 buried), 0
struct StoredBlade {
    vec4 rootDistance;
    vec4 shape;
    vec4 directions;
    vec4 lookFlags;
};

StoredBlade storeBlade(Blade b) {
    StoredBlade s;
    s.rootDistance = vec4(b.root, b.distance);
    s.shape = vec4(b.height, b.width, b.bend, b.dry);
    s.directions = vec4(b.lean, b.face);
    float flags = (b.live ? 1.0 : 0.0) + (b.buried ? 2.0 : 0.0);
    s.lookFlags = vec4(b.shade, snowCover(b.root.xz), flags, 0.0);
    return s;
}

Blade loadBlade(StoredBlade s) {
    Blade b;
    b.root = s.rootDistance.xyz;
    b.distance = s.rootDistance.w;
    b.height = s.shape.x;
    b.width = s.shape.y;
    b.bend = s.shape.z;
    b.dry = s.shape.w;
    b.lean = s.directions.xy;
    b.face = s.directions.zw;
    b.shade = s.lookFlags.x;
    b.phase = 0.0;
    int flags = int(s.lookFlags.z);
    b.live = (flags & 1) != 0;
    b.buried = (flags & 2) != 0;
    return b;
}
