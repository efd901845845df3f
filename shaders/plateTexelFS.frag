#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "PlateShade.glsl"

void main() {
    color = plateColor(false, false);
}
