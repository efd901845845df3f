/*
 * Fixes the memory layout of the records that carry a frame from scene code to the shaders. The
 * structs are plain aggregates of float4 lanes, with one float2 near the end of SheepInstance, so
 * declaration order alone decides where each field lies. FrameData holds one FrameUniforms,
 * vectors of the puff, cloud, sheep, glow and sprite records, and an optional visit and tree. The
 * asserts at the end pin sizes and offsets, so reordering, inserting or resizing a field stops the
 * build until both are brought into line.
 */
#pragma once

#include "Frame/Vectors.h"

#include <cstddef>

namespace fernlow::frame {

// The records the shaders read, byte for byte. Every field is a four-float vector unless written otherwise, arrays
// are consecutive vectors, and arrays of records are packed at the record's stride. The shader side declares the
// same structs in shaders/Records.glsl as std430 storage blocks; the gl tests compare the two layouts through the
// driver's own reflection, so a field added here without its twin there fails a test rather than a picture.

struct FrameUniforms {
    // The block is 22 single vectors and 88 array elements, 110 * 16 = 1760 bytes. Each float4
    // defaults to zero, so a default-made block is zero throughout.
    float4 viewport;
    float4 time;
    float4 gust;
    float4 wind;
    float4 cursor;
    float4 opening;
    float4 air;
    float4 sunRay;
    float4 snowLens;
    float4 shadowTint;
    float4 sunScreen;
    float4 lightWarm;
    float4 lightCool;
    float4 bounce;
    // Eight vectors take 128 bytes, which puts counts at 224 + 128 = 352. Changing the length
    // moves every field after it.
    float4 cloudShadow[8];
    float4 counts;
    float4 live;
    float4 liveLook;
    float4 flutter;
    float4 sway;
    float4 breeze;
    float4 glowLight;
    float4 glowSpot[8];
    float4 pressCount;
    // The three arrays lie one after another, not interleaved: press[1] is at 608 + 16 = 624 and
    // pressLook[1] at 992 + 16 = 1008. A new length for one of them shifts those behind it.
    float4 press[24];
    float4 pressLook[24];
    float4 pressLean[24];

    // Compares float by float, arrays included, and not by bytes: -0 equals 0, and a block holding
    // a NaN is unequal even to itself.
    friend constexpr bool operator==(const FrameUniforms&, const FrameUniforms&) = default;
};

// Sixteen vectors fill 256 bytes, the float2 and the padding 8 each, which makes 272 = 17 * 16. In
// a packed array the third sheep therefore starts at byte 544.
struct SheepInstance {
    float4 place;
    float4 pasture;
    float4 pose;
    float4 state;
    float4 extra;
    float4 tint;
    float4 depth;
    float4 snow;
    float4 sky;
    float4 lamp;
    float4 deco;
    float4 deco2;
    float4 fleece;
    float4 brush;
    float4 scarfDye;
    float4 nuzzle;
    // Stands behind all the float4 fields because it needs only 4-byte alignment: placed between
    // two of them, it would open an 8-byte gap before the next one.
    float2 nuzzleGround;
    // The stride is 272: the record keeps the 16-byte alignment of its vectors, as an std430 array element does.
    float padding[2] = {0, 0};

    // The padding is a named field, so it takes part in the comparison; leave it at zero, or
    // records that look alike will differ.
    friend constexpr bool operator==(const SheepInstance&, const SheepInstance&) = default;
};

// Five vectors give a stride of 80, so cloud 3 starts at byte 240. This comparison covers every
// lane, position included, whereas a CloudKey compares only its id and look.
struct CloudInstance {
    float4 rect;
    float4 shape;
    float4 look;
    float4 anim;
    float4 origin;

    friend constexpr bool operator==(const CloudInstance&, const CloudInstance&) = default;
};

// A record of a single vector, so a vector of puffs has the same bytes as a plain array of float4;
// 512 of them, the frame's capacity, take 8192 bytes.
struct Puff {
    float4 a;

    friend constexpr bool operator==(const Puff&, const Puff&) = default;
};

// Stack items pick sprites by index, half-open: with a stride of 64, sprites(2, 5) covers bytes
// 128 up to 320.
struct SpriteInstance {
    float4 pos;
    float4 color;
    float4 shape;
    float4 extra;

    friend constexpr bool operator==(const SpriteInstance&, const SpriteInstance&) = default;
};

// As large as a SpriteInstance but not interchangeable with it: shape lies at 48 here and at 32
// there.
struct GlowInstance {
    float4 pos;
    float4 color;
    float4 tail;
    float4 shape;

    friend constexpr bool operator==(const GlowInstance&, const GlowInstance&) = default;
};

// Fourteen vectors, 224 bytes. A frame has at most one, held as an optional in FrameData rather
// than in an array.
struct VisitUniforms {
    float4 head;
    float4 body;
    float4 pose;
    float4 face;
    float4 look;
    float4 tongue;
    float4 flex;
    float4 glass;
    float4 pen;
    float4 coat;
    float4 light;
    float4 style;
    float4 step;
    float4 scarfDye;

    friend constexpr bool operator==(const VisitUniforms&, const VisitUniforms&) = default;
};

struct TreeDraw {
    float4 rect;
    float4 bend;
    float4 look;

    friend constexpr bool operator==(const TreeDraw&, const TreeDraw&) = default;
};

// Same size as TreeDraw and SnowLump, so a size check cannot tell the three apart; only the field
// offsets do.
struct NeedleSpray {
    float4 origin;
    float4 along;
    float4 across;

    friend constexpr bool operator==(const NeedleSpray&, const NeedleSpray&) = default;
};

struct SnowLump {
    float4 centre;
    float4 axisX;
    float4 axisZ;

    friend constexpr bool operator==(const SnowLump&, const SnowLump&) = default;
};

// Layouts the shaders and every host writer rely on.
static_assert(sizeof(FrameUniforms) == 1760);
// The size alone would not notice two vectors trading places, so each field's offset is checked as
// well. An offset is the previous one plus the previous field's size.
static_assert(offsetof(FrameUniforms, viewport) == 0);
static_assert(offsetof(FrameUniforms, time) == 16);
static_assert(offsetof(FrameUniforms, gust) == 32);
static_assert(offsetof(FrameUniforms, wind) == 48);
static_assert(offsetof(FrameUniforms, cursor) == 64);
static_assert(offsetof(FrameUniforms, opening) == 80);
static_assert(offsetof(FrameUniforms, air) == 96);
static_assert(offsetof(FrameUniforms, sunRay) == 112);
static_assert(offsetof(FrameUniforms, snowLens) == 128);
static_assert(offsetof(FrameUniforms, shadowTint) == 144);
static_assert(offsetof(FrameUniforms, sunScreen) == 160);
static_assert(offsetof(FrameUniforms, lightWarm) == 176);
static_assert(offsetof(FrameUniforms, lightCool) == 192);
static_assert(offsetof(FrameUniforms, bounce) == 208);
static_assert(offsetof(FrameUniforms, cloudShadow) == 224);
static_assert(offsetof(FrameUniforms, counts) == 352);
static_assert(offsetof(FrameUniforms, live) == 368);
static_assert(offsetof(FrameUniforms, liveLook) == 384);
static_assert(offsetof(FrameUniforms, flutter) == 400);
static_assert(offsetof(FrameUniforms, sway) == 416);
static_assert(offsetof(FrameUniforms, breeze) == 432);
static_assert(offsetof(FrameUniforms, glowLight) == 448);
static_assert(offsetof(FrameUniforms, glowSpot) == 464);
static_assert(offsetof(FrameUniforms, pressCount) == 592);
static_assert(offsetof(FrameUniforms, press) == 608);
static_assert(offsetof(FrameUniforms, pressLook) == 992);
// The last array ends at 1376 + 24 * 16 = 1760, exactly the struct's size, so no hidden bytes
// follow it.
static_assert(offsetof(FrameUniforms, pressLean) == 1376);

static_assert(sizeof(SheepInstance) == 272);
static_assert(offsetof(SheepInstance, place) == 0);
static_assert(offsetof(SheepInstance, pasture) == 16);
static_assert(offsetof(SheepInstance, pose) == 32);
static_assert(offsetof(SheepInstance, state) == 48);
static_assert(offsetof(SheepInstance, extra) == 64);
static_assert(offsetof(SheepInstance, tint) == 80);
static_assert(offsetof(SheepInstance, depth) == 96);
static_assert(offsetof(SheepInstance, snow) == 112);
static_assert(offsetof(SheepInstance, sky) == 128);
static_assert(offsetof(SheepInstance, lamp) == 144);
static_assert(offsetof(SheepInstance, deco) == 160);
static_assert(offsetof(SheepInstance, deco2) == 176);
static_assert(offsetof(SheepInstance, fleece) == 192);
static_assert(offsetof(SheepInstance, brush) == 208);
static_assert(offsetof(SheepInstance, scarfDye) == 224);
static_assert(offsetof(SheepInstance, nuzzle) == 240);
static_assert(offsetof(SheepInstance, nuzzleGround) == 256);
// Bytes 264 to 271 belong to the named padding, so the whole stride is made of declared fields.
static_assert(offsetof(SheepInstance, padding) == 264);

static_assert(sizeof(CloudInstance) == 80);
static_assert(offsetof(CloudInstance, rect) == 0);
static_assert(offsetof(CloudInstance, shape) == 16);
static_assert(offsetof(CloudInstance, look) == 32);
static_assert(offsetof(CloudInstance, anim) == 48);
static_assert(offsetof(CloudInstance, origin) == 64);

static_assert(sizeof(Puff) == 16);
static_assert(offsetof(Puff, a) == 0);

static_assert(sizeof(SpriteInstance) == 64);
static_assert(offsetof(SpriteInstance, pos) == 0);
static_assert(offsetof(SpriteInstance, color) == 16);
static_assert(offsetof(SpriteInstance, shape) == 32);
static_assert(offsetof(SpriteInstance, extra) == 48);

static_assert(sizeof(GlowInstance) == 64);
static_assert(offsetof(GlowInstance, pos) == 0);
static_assert(offsetof(GlowInstance, color) == 16);
static_assert(offsetof(GlowInstance, tail) == 32);
static_assert(offsetof(GlowInstance, shape) == 48);

static_assert(sizeof(VisitUniforms) == 224);
static_assert(offsetof(VisitUniforms, head) == 0);
static_assert(offsetof(VisitUniforms, body) == 16);
static_assert(offsetof(VisitUniforms, pose) == 32);
static_assert(offsetof(VisitUniforms, face) == 48);
static_assert(offsetof(VisitUniforms, look) == 64);
static_assert(offsetof(VisitUniforms, tongue) == 80);
static_assert(offsetof(VisitUniforms, flex) == 96);
static_assert(offsetof(VisitUniforms, glass) == 112);
static_assert(offsetof(VisitUniforms, pen) == 128);
static_assert(offsetof(VisitUniforms, coat) == 144);
static_assert(offsetof(VisitUniforms, light) == 160);
static_assert(offsetof(VisitUniforms, style) == 176);
static_assert(offsetof(VisitUniforms, step) == 192);
static_assert(offsetof(VisitUniforms, scarfDye) == 208);

static_assert(sizeof(TreeDraw) == 48);
static_assert(offsetof(TreeDraw, rect) == 0);
static_assert(offsetof(TreeDraw, bend) == 16);
static_assert(offsetof(TreeDraw, look) == 32);

static_assert(sizeof(NeedleSpray) == 48);
static_assert(offsetof(NeedleSpray, origin) == 0);
static_assert(offsetof(NeedleSpray, along) == 16);
static_assert(offsetof(NeedleSpray, across) == 32);

static_assert(sizeof(SnowLump) == 48);
static_assert(offsetof(SnowLump, centre) == 0);
static_assert(offsetof(SnowLump, axisX) == 16);
static_assert(offsetof(SnowLump, axisZ) == 32);

} // namespace fernlow::frame
