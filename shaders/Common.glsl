// Shared by every stage of the library; the build inlines it where a stage includes it.
//
// Binding points. The host binds buffers and textures per stage and per index, the way the renderer's encoders
// name them ("fragment buffer 2", "vertex texture 1"); the stages live in one binding space here, so each stage
// gets its own range and a buffer bound for both stages is bound twice. Every buffer is a shader storage block in
// std430 layout.
#define VERTEX_BUFFER(i) (i)
#define FRAGMENT_BUFFER(i) (8 + (i))
#define COMPUTE_BUFFER(i) (i)
#define VERTEX_TEXTURE(i) (i)
#define FRAGMENT_TEXTURE(i) (8 + (i))
#define COMPUTE_TEXTURE(i) (i)

// Pixel positions have their origin at the top-left corner of the target with y growing downwards, and texture
// coordinate (0, 0) is the top-left texel: the context maps clip y = +1 to the top row, so a texture's first row in
// memory is its top row wherever it is read, drawn or uploaded.
vec4 pixelToClip(vec2 pixel, vec4 viewport) {
    return vec4(pixel.x * 2.0 * viewport.z - 1.0, 1.0 - pixel.y * 2.0 * viewport.w, 0.0, 1.0);
}

// Corner k of a four-vertex strip: (0, 0), (1, 0), (0, 1), (1, 1).
vec2 quadCorner(int k) {
    return vec2(float(k & 1), float((k >> 1) & 1));
}

// One triangle that covers the whole target; its corners, in texture coordinates, are (0, 0), (2, 0) and (0, 2).
vec2 coverCorner(int k) {
    return vec2(float((k << 1) & 2), float(k & 2));
}

vec4 coverClip(int k) {
    vec2 t = coverCorner(k);
    return vec4(t.x * 2.0 - 1.0, 1.0 - t.y * 2.0, 0.0, 1.0);
}

float smooth01(float x) {
    float c = clamp(x, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}
