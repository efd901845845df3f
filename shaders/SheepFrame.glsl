// The frame a sheep is drawn in, shared by its shape and by the cells its shape can reach.
const float sheepTilt = 0.26; // radians: the camera looks down on the meadow

// Sheep-local (along the heading, up, to the sheep's left) to view space (x right, y up, z towards the viewer).
vec3 sheepToView(vec3 local, float c, float s, float lift) {
    float x = local.x * c - local.z * s;
    float z = local.x * s + local.z * c;
    float y = local.y + lift;
    return vec3(x, y * cos(sheepTilt) - z * sin(sheepTilt), y * sin(sheepTilt) + z * cos(sheepTilt));
}

// The shadow on snow reaches farther than on grass: across, as a share of the body's spread, and in depth, metres.
// The shape draws it and the cells round the ground under a sheep cover it.
const float snowShadowWidth = 1.4;
const float snowShadowHeight = 0.24;
