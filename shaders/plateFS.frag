#version 450 core
#include "Common.glsl"
#include "Records.glsl"
#include "PlateShade.glsl"

void main() {
    color = plateColor(true, u.sunScreen.w > 1.5);
}
