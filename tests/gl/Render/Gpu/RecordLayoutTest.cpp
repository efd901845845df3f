/*
 * Checks that the records the host fills have the byte layout the shaders read. One table of
 * fields drives the first test twice: it generates a compute shader that reads the fields, and it
 * then supplies the names to look up in the linked program, whose reported offsets and strides are
 * compared with offsetof and sizeof. A name therefore has to be valid both as a GLSL expression
 * and as a reflection key. The second test needs no context and holds record sizes, and their
 * products with the frame capacities, to fixed byte counts.
 */
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"

#include "Frame/FrameCapacity.h"
#include "Frame/GpuRecords.h"

#include "gl/Render/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace fernlow::render {
namespace {

using namespace fernlow::frame;

// One field as the host lays it out and as the shaders name it in their blocks: "u." the frame uniforms,
// "sheep[0]." and the like an array of records.
struct Field {
    // Pasted into the shader as an expression and also used as the lookup key. An array field is
    // stored without a subscript, which the users of the table add.
    std::string name;
    std::size_t offset;
    int arrayLength; // vectors in a fixed array, 1 for a plain field
    // Marks a field that is read through sum.xy, because GLSL cannot add a two-component vector to
    // a four-component one.
    bool twoFloats;
};

// Adjacent string literals join, so FIELD("u.", FrameUniforms, time) gets the name "u.time". The
// prefix must be a literal, and the member must be spelled the same in C++ and in GLSL.
#define FIELD(prefix, Type, member) Field{prefix #member, offsetof(Type, member), 1, false}
// The count n becomes the bound of the loop in the shader, so it must not exceed the array's
// length there.
#define ARRAY(prefix, Type, member, n) Field{prefix #member, offsetof(Type, member), n, false}

// The probe and the checks both walk this table, so a record member is covered only once it has an
// entry here. For arrays of records element 0 is enough: its offset from the start of the block
// equals the offset within the struct, and the stride covers the rest.
const std::vector<Field>& fields() {
    static const std::vector<Field> all = {
        FIELD("u.", FrameUniforms, viewport), FIELD("u.", FrameUniforms, time), FIELD("u.", FrameUniforms, gust),
        FIELD("u.", FrameUniforms, wind), FIELD("u.", FrameUniforms, cursor), FIELD("u.", FrameUniforms, opening),
        FIELD("u.", FrameUniforms, air), FIELD("u.", FrameUniforms, sunRay), FIELD("u.", FrameUniforms, snowLens),
        FIELD("u.", FrameUniforms, shadowTint), FIELD("u.", FrameUniforms, sunScreen),
        FIELD("u.", FrameUniforms, lightWarm), FIELD("u.", FrameUniforms, lightCool),
        FIELD("u.", FrameUniforms, bounce), ARRAY("u.", FrameUniforms, cloudShadow, 8),
        FIELD("u.", FrameUniforms, counts), FIELD("u.", FrameUniforms, live), FIELD("u.", FrameUniforms, liveLook),
        FIELD("u.", FrameUniforms, flutter), FIELD("u.", FrameUniforms, sway), FIELD("u.", FrameUniforms, breeze),
        FIELD("u.", FrameUniforms, glowLight), ARRAY("u.", FrameUniforms, glowSpot, 8),
        FIELD("u.", FrameUniforms, pressCount), ARRAY("u.", FrameUniforms, press, 24),
        ARRAY("u.", FrameUniforms, pressLook, 24), ARRAY("u.", FrameUniforms, pressLean, 24),

        FIELD("sheep[0].", SheepInstance, place), FIELD("sheep[0].", SheepInstance, pasture),
        FIELD("sheep[0].", SheepInstance, pose), FIELD("sheep[0].", SheepInstance, state),
        FIELD("sheep[0].", SheepInstance, extra), FIELD("sheep[0].", SheepInstance, tint),
        FIELD("sheep[0].", SheepInstance, depth), FIELD("sheep[0].", SheepInstance, snow),
        FIELD("sheep[0].", SheepInstance, sky), FIELD("sheep[0].", SheepInstance, lamp),
        FIELD("sheep[0].", SheepInstance, deco), FIELD("sheep[0].", SheepInstance, deco2),
        FIELD("sheep[0].", SheepInstance, fleece), FIELD("sheep[0].", SheepInstance, brush),
        FIELD("sheep[0].", SheepInstance, scarfDye), FIELD("sheep[0].", SheepInstance, nuzzle),
        Field{"sheep[0].nuzzleGround", offsetof(SheepInstance, nuzzleGround), 1, true},

        FIELD("clouds[0].", CloudInstance, rect), FIELD("clouds[0].", CloudInstance, shape),
        FIELD("clouds[0].", CloudInstance, look), FIELD("clouds[0].", CloudInstance, anim),
        FIELD("clouds[0].", CloudInstance, origin),
        FIELD("puffs[0].", Puff, a),
        FIELD("sprites[0].", SpriteInstance, pos), FIELD("sprites[0].", SpriteInstance, color),
        FIELD("sprites[0].", SpriteInstance, shape), FIELD("sprites[0].", SpriteInstance, extra),
        FIELD("glows[0].", GlowInstance, pos), FIELD("glows[0].", GlowInstance, color),
        FIELD("glows[0].", GlowInstance, tail), FIELD("glows[0].", GlowInstance, shape),

        FIELD("visit.", VisitUniforms, head), FIELD("visit.", VisitUniforms, body), FIELD("visit.", VisitUniforms, pose),
        FIELD("visit.", VisitUniforms, face), FIELD("visit.", VisitUniforms, look),
        FIELD("visit.", VisitUniforms, tongue), FIELD("visit.", VisitUniforms, flex),
        FIELD("visit.", VisitUniforms, glass), FIELD("visit.", VisitUniforms, pen), FIELD("visit.", VisitUniforms, coat),
        FIELD("visit.", VisitUniforms, light), FIELD("visit.", VisitUniforms, style),
        FIELD("visit.", VisitUniforms, step), FIELD("visit.", VisitUniforms, scarfDye),

        FIELD("tree.", TreeDraw, rect), FIELD("tree.", TreeDraw, bend), FIELD("tree.", TreeDraw, look),
        FIELD("sprays[0].", NeedleSpray, origin), FIELD("sprays[0].", NeedleSpray, along),
        FIELD("sprays[0].", NeedleSpray, across),
        FIELD("lumps[0].", SnowLump, centre), FIELD("lumps[0].", SnowLump, axisX), FIELD("lumps[0].", SnowLump, axisZ),
    };
    return all;
}

#undef FIELD
#undef ARRAY

// A compute stage that reads every field, so that the driver keeps each of them in its reflection.
std::string probeSource() {
    std::string text = "#version 450 core\nlayout(local_size_x = 1) in;\n";
    // The structs come from the embedded include, so the probe measures those declarations and not
    // copies of them. Only the blocks around them are written here, and their instance names must
    // match the prefixes in the table.
    text += ShaderLibrary::embedded().include("Records.glsl")->text;
    text += R"(
        layout(std430, binding = 0) buffer UniformBlock { FrameUniforms u; };
        layout(std430, binding = 1) buffer SheepBlock { SheepInstance sheep[]; };
        layout(std430, binding = 2) buffer CloudBlock { CloudInstance clouds[]; };
        layout(std430, binding = 3) buffer PuffBlock { Puff puffs[]; };
        layout(std430, binding = 4) buffer SpriteBlock { SpriteInstance sprites[]; };
        layout(std430, binding = 5) buffer GlowBlock { GlowInstance glows[]; };
        layout(std430, binding = 6) buffer VisitBlock { VisitUniforms visit; };
        layout(std430, binding = 7) buffer TreeBlock { TreeDraw tree; };
        layout(std430, binding = 8) buffer SprayBlock { NeedleSpray sprays[]; };
        layout(std430, binding = 9) buffer LumpBlock { SnowLump lumps[]; };
        layout(std430, binding = 10) buffer SinkBlock { vec4 sink; };
        void main() {
            vec4 sum = vec4(0.0);
    )";
    // The three branches follow the field's shape. With a length of 8, "u.cloudShadow" becomes a
    // loop adding u.cloudShadow[i] for i from 0 to 7. The last branch takes whatever GLSL can add
    // directly to a vec4.
    for (const Field& field : fields()) {
        if (field.twoFloats) {
            text += "sum.xy += " + field.name + ";\n";
        } else if (field.arrayLength > 1) {
            text += "for (int i = 0; i < " + std::to_string(field.arrayLength) + "; ++i) sum += " + field.name +
                    "[i];\n";
        } else {
            text += "sum += " + field.name + ";\n";
        }
    }
    // Storing the sum in a buffer makes the reads count. Without this a compiler could discard
    // them and drop the fields from its reflection.
    text += "sink = sum;\n}\n";
    return text;
}

// The value -1 stands for not found, since 0 is a valid offset for the first field of a block.
struct Reflected {
    int offset = -1;
    int arrayStride = -1;
    int topLevelStride = -1;
};

// Works on GL_BUFFER_VARIABLE because the probe declares its blocks as storage buffers; members of
// uniform blocks belong to another interface. An unknown name returns the -1 defaults.
Reflected reflect(GLuint program, const std::string& name) {
    GLuint index = glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, name.c_str());
    if (index == GL_INVALID_INDEX) return {};
    // The values come back in the order of these properties, which must stay the order of the
    // members of Reflected.
    const GLenum props[] = {GL_OFFSET, GL_ARRAY_STRIDE, GL_TOP_LEVEL_ARRAY_STRIDE};
    GLint values[3] = {-1, -1, -1};
    glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, index, 3, props, 3, nullptr, values);
    return {values[0], values[1], values[2]};
}

// Gives the host's stride for the prefixes that are arrays of records, and 0 for the single
// records "u.", "visit." and "tree.". The caller skips the stride check on 0, so a new array
// prefix needs a line here to have its stride compared.
std::size_t recordSize(const std::string& prefix) {
    if (prefix == "sheep[0].") return sizeof(SheepInstance);
    if (prefix == "clouds[0].") return sizeof(CloudInstance);
    if (prefix == "puffs[0].") return sizeof(Puff);
    if (prefix == "sprites[0].") return sizeof(SpriteInstance);
    if (prefix == "glows[0].") return sizeof(GlowInstance);
    if (prefix == "sprays[0].") return sizeof(NeedleSpray);
    if (prefix == "lumps[0].") return sizeof(SnowLump);
    return 0;
}

TEST(FrameRecordLayout, ShadersSeeEveryFieldAtTheHostsOffsetAndStride) {
    auto gpu = testing::makeGpu();
    ASSERT_TRUE(gpu);
    const std::string source = probeSource();
    const char* text = source.c_str();
    // Compiles and links in one call, and compile errors are appended to the program's log, so one
    // log explains either failure. The program is never dispatched, as linking is enough for
    // reflection.
    GLuint program = glCreateShaderProgramv(GL_COMPUTE_SHADER, 1, &text);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    char log[4096] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    ASSERT_TRUE(linked) << log;

    for (const Field& field : fields()) {
        // OpenGL lists an array of vectors under its first element, so "u.press" is looked up as
        // "u.press[0]".
        const std::string name = field.arrayLength > 1 ? field.name + "[0]" : field.name;
        const Reflected seen = reflect(program, name);
        // Stops the test here, because a -1 cast to size_t below would turn into a huge number and
        // a misleading mismatch.
        ASSERT_GE(seen.offset, 0) << name << " is not in the shaders' records";
        const std::size_t dot = field.name.find('.');
        // Keeps the text up to and including the first dot: in "sheep[0].pose" the dot is at index
        // 8, so nine characters give "sheep[0].", the spelling recordSize expects.
        const std::string prefix = field.name.substr(0, dot + 1);
        EXPECT_EQ(static_cast<std::size_t>(seen.offset), field.offset) << name;
        if (field.arrayLength > 1) {
            // Sixteen bytes is the std430 stride of a vec4 array.
            EXPECT_EQ(seen.arrayStride, 16) << name;
        }
        if (std::size_t stride = recordSize(prefix)) {
            EXPECT_EQ(static_cast<std::size_t>(seen.topLevelStride), stride) << name;
        }
    }
    glDeleteProgram(program);
}

TEST(FrameRecordLayout, SizesAndCapacitiesMatchTheCompositorsBuffers) {
    struct Case {
        std::size_t stride;
        int capacity;
        std::size_t bufferBytes;
    };
    // The byte counts are literals, so a change to a record or its capacity that alters the
    // product fails until the literal is changed as well.
    const Case cases[] = {
        {sizeof(Puff), FrameCapacity::puffs, 8192},
        {sizeof(CloudInstance), FrameCapacity::clouds, 3840},
        {sizeof(SheepInstance), FrameCapacity::sheep, 26112},
        {sizeof(GlowInstance), FrameCapacity::glows, 24576},
        {sizeof(SpriteInstance), FrameCapacity::sprites, 81920},
    };
    for (const Case& c : cases) EXPECT_EQ(c.stride * static_cast<std::size_t>(c.capacity), c.bufferBytes);
    // The table lists 22 plain fields and 88 array elements for this record, and 110 slots of 16
    // bytes make 1760. In the same way 14 fields make 224 below, and 3 make 48.
    EXPECT_EQ(sizeof(FrameUniforms), 1760u);
    EXPECT_EQ(sizeof(VisitUniforms), 224u);
    EXPECT_EQ(sizeof(TreeDraw), 48u);
    // Sixteen fields of 16 bytes come before this one, which puts it at 256.
    EXPECT_EQ(offsetof(SheepInstance, nuzzleGround), 256u);
}

} // namespace
} // namespace fernlow::render
