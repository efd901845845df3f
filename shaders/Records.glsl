// The frame's GPU records, field for field and at the same byte offsets as src/Frame/GpuRecords.h. Every block that
// holds them is std430, where an array of vec4 has a stride of 16 and a struct is aligned to 16, which is exactly
// the host layout.

#define FRAME_UNIFORMS_FIELDS \
    vec4 viewport; \
    vec4 time; \
    vec4 gust; \
    vec4 wind; \
    vec4 cursor; \
    vec4 opening; \
    vec4 air; \
    vec4 sunRay; \
    vec4 snowLens; \
    vec4 shadowTint; \
    vec4 sunScreen; \
    vec4 lightWarm; \
    vec4 lightCool; \
    vec4 bounce; \
    vec4 cloudShadow[8]; \
    vec4 counts; \
    vec4 live; \
    vec4 liveLook; \
    vec4 flutter; \
    vec4 sway; \
    vec4 breeze; \
    vec4 glowLight; \
    vec4 glowSpot[8]; \
    vec4 pressCount; \
    vec4 press[24]; \
    vec4 pressLook[24]; \
    vec4 pressLean[24];

struct FrameUniforms {
    FRAME_UNIFORMS_FIELDS
};

struct SheepInstance {
    vec4 place;
    vec4 pasture;
    vec4 pose;
    vec4 state;
    vec4 extra;
    vec4 tint;
    vec4 depth;
    vec4 snow;
    vec4 sky;
    vec4 lamp;
    vec4 deco;
    vec4 deco2;
    vec4 fleece;
    vec4 brush;
    vec4 scarfDye;
    vec4 nuzzle;
    vec2 nuzzleGround;
};

struct CloudInstance {
    vec4 rect;
    vec4 shape;
    vec4 look;
    vec4 anim;
    vec4 origin;
};

struct Puff {
    vec4 a;
};

struct SpriteInstance {
    vec4 pos;
    vec4 color;
    vec4 shape;
    vec4 extra;
};

struct GlowInstance {
    vec4 pos;
    vec4 color;
    vec4 tail;
    vec4 shape;
};

struct VisitUniforms {
    vec4 head;
    vec4 body;
    vec4 pose;
    vec4 face;
    vec4 look;
    vec4 tongue;
    vec4 flex;
    vec4 glass;
    vec4 pen;
    vec4 coat;
    vec4 light;
    vec4 style;
    vec4 step;
    vec4 scarfDye;
};

struct TreeDraw {
    vec4 rect;
    vec4 bend;
    vec4 look;
};

struct NeedleSpray {
    vec4 origin;
    vec4 along;
    vec4 across;
};

struct SnowLump {
    vec4 centre;
    vec4 axisX;
    vec4 axisZ;
};

// One cloud's copy from the two picture sheets, handed to the blit stage as an array.
struct CloudBlit {
    vec4 rect;
    vec4 shift;
    vec4 mix;
};

// The frame's uniform block as u, the way every frame stage binds it at its stage's buffer 0.
//
// The linker treats same-named blocks of two stages as one, and also the members of blocks without an instance
// name, so a resource that both stages read at different binding points needs a block name per stage and an
// instance name; the stages below alias their arrays to keep the plain names (#define clouds cloudsBlock.items).
#define VERTEX_FRAME_UNIFORMS \
    layout(std430, binding = VERTEX_BUFFER(0)) readonly buffer FrameUniformsVertexBlock { FRAME_UNIFORMS_FIELDS } u
#define FRAGMENT_FRAME_UNIFORMS \
    layout(std430, binding = FRAGMENT_BUFFER(0)) readonly buffer FrameUniformsFragmentBlock { FRAME_UNIFORMS_FIELDS } u
