#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "Instancing.glsl"

// A cloud drawn into its place in a picture sheet. The sheet block maps drawable pixels onto the sheet: lanes x, y
// are the drawable point that lands on the cloud's slot corner, z and w are 2 x scale / sheet size.
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer CloudVertexBlock { CloudInstance items[]; } cloudsBlock;
#define clouds cloudsBlock.items
layout(std430, binding = VERTEX_BUFFER(2)) readonly buffer SheetVertexBlock { vec4 sheetMap; vec4 sheetClock; } sheet;

layout(location = 0) out vec2 pixel;
layout(location = 1) flat out int cloudIndex;

void main() {
    cloudIndex = instanceIndex();
    vec4 rect = clouds[cloudIndex].rect;
    pixel = mix(rect.xy - 1.0, rect.zw + 1.0, quadCorner(gl_VertexID));
    vec2 sheet = (pixel - sheet.sheetMap.xy) * sheet.sheetMap.zw;
    gl_Position = vec4(sheet.x - 1.0, 1.0 - sheet.y, 0.0, 1.0);
}
