#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// The plate grid from its first row (counts.z) down to the field's last row (counts.w), a tile of one row and a run
// of columns per instance. A row has W + 2 columns: the field's W texel centres with the two outer edges added; a
// row's tiles share their edge columns, so that the grid is made of the same triangles however it is cut. Each vertex
// carries the field's ground point, view depth and sunlight, so that moving light can be laid over the plate.
//
// A frame with cloud shadows draws the grid twice from the tiles plateTilesKernel sorted for it: the shadow stage over
// the tiles a shadow may reach, then the plate alone over the others (a software renderer shades every pixel through
// the whole stage).
VERTEX_FRAME_UNIFORMS;
#include "breezeField.glsl"
layout(binding = VERTEX_TEXTURE(0)) uniform sampler2D field;
// tiles across a row, grid columns per tile, 1 when the tiles come from the order, the draw's first order entry
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer Cut { vec4 cut; };
layout(std430, binding = VERTEX_BUFFER(2)) readonly buffer Order { uvec4 order[]; };

layout(location = 0) out vec2 plateUV;
layout(location = 1) out vec4 ground; // ground x, z (metres), view depth (metres), share of direct sunlight
// The cloud shadows plateFS lays over the tile, four bits an index in rising order, and how many.
layout(location = 2) flat out uint shadowList;
layout(location = 3) flat out int shadowCount;

void main() {
    vec2 fieldSize = vec2(textureSize(field, 0));
    int across = max(int(cut.x), 1);
    int tile = instanceIndex();
    // Uncut, each row is one tile and plateFS takes every shadow.
    shadowList = 0x76543210u;
    shadowCount = 8;
    if (cut.z > 0.5) {
        uvec4 entry = order[int(cut.w) + tile];
        tile = int(entry.x);
        shadowList = entry.y;
        shadowCount = int(entry.z);
    }
    int tileRow = tile / across;
    int tileColumn = tile - tileRow * across;
    // The last tile of a row may be short: its spare vertices sit on the row's last column, making empty triangles.
    int columnIndex = min(tileColumn * int(cut.y) + (gl_VertexID >> 1), int(fieldSize.x) + 1);
    float column = float(columnIndex);
    float row = u.counts.z + float(tileRow) + (float(gl_VertexID & 1) - 0.5);
    float gridTop = u.counts.w > 0.0 ? u.counts.z / u.counts.w : 0.0;
    float x = clamp((column - 0.5) / fieldSize.x, 0.0, 1.0);
    float y = clamp(row / fieldSize.y, gridTop, 1.0);
    plateUV = vec2(x, y);
    ground = textureLod(field, plateUV, 0.0);
    plateUV.x += fieldBreeze(ground) * u.viewport.z;
    gl_Position = vec4(x * 2.0 - 1.0, 1.0 - y * 2.0, 0.0, 1.0);
}
