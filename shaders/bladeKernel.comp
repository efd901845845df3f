#version 450 core
#include "Common.glsl"
#define BAKE_BINDING COMPUTE_BUFFER(0)
#define BAKE_BLOCK BakeComputeBlock
#include "Bake.glsl"
#include "StoredBlade.glsl"

// Shapes every blade of the grid once per bake, for all its passes and cascades.
layout(std430, binding = COMPUTE_BUFFER(1)) writeonly buffer StoredBlades { StoredBlade blades[]; };

layout(local_size_x = 64) in;

void main() {
    uint index = gl_GlobalInvocationID.x;
    uint count = uint(SLOT(464).x) * uint(SLOT(464).y);
    if (index >= count) return;
    blades[index] = storeBlade(makeBlade(index));
}
