// The sheepdog's mesh and pose, shared by the portrait's body and coat stages. Vertex buffer 0 holds the mesh,
// two four-floats a vertex: position with its part, normal with its coat mark (see the mesh generator). Vertex
// buffer 1 holds the dog's pose vectors (see ColliePortrait): heading, walk, head turn, tail wag, crouch.
//
// The portrait frames a 2 m by 1.5 m window round the dog's feet (x from -1 to 1, y from -0.1 to 1.4: the near legs
// reach below the feet point, seen from a little above like the sheep), and the compositor lays it into the meadow
// over the same box.
layout(std430, binding = VERTEX_BUFFER(0)) readonly buffer CollieMeshBlock { vec4 mesh[]; };
layout(std430, binding = VERTEX_BUFFER(1)) readonly buffer CollieVertexPoseBlock { vec4 pose[]; };

const float collieTilt = 0.26;

mat3 turnY(float c, float s) {
    return mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
}

mat3 turnZ(float angle) {
    float c = cos(angle), s = sin(angle);
    return mat3(c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0);
}

// A mesh point and normal moved by the pose: the legs swing about their hips, the head turns about the neck, the
// tail wags about its root, and the whole dog turns to its heading.
void poseCollie(inout vec3 p, inout vec3 n, int part) {
    float walk = pose.length() > 3 ? pose[3].y : 0.0;
    float turn = pose.length() > 3 ? pose[3].z : 0.0;
    float wag = pose.length() > 3 ? pose[3].w : 0.0;
    float crouch = pose.length() > 4 ? clamp(pose[4].w, 0.0, 1.0) : 0.0;
    if (part >= 2 && part <= 5) {
        vec3 hip = vec3(part <= 3 ? 0.24 : -0.26, 0.32, 0.0);
        float swing = 0.35 * sin(walk + ((part == 2 || part == 5) ? 0.0 : 3.14159));
        mat3 r = turnZ(swing);
        p = hip + r * (p - hip);
        n = r * n;
    } else if (part == 1 || part == 7) {
        vec3 neck = vec3(0.36, 0.6, 0.0);
        mat3 r = turnY(cos(turn), sin(turn));
        p = neck + r * (p - neck);
        n = r * n;
    } else if (part == 6) {
        vec3 root = vec3(-0.36, 0.47, 0.0);
        mat3 r = turnY(cos(wag * 0.5), sin(wag * 0.5));
        p = root + r * (p - root);
        n = r * n;
    }
    p.y *= 1.0 - 0.25 * crouch;
    float c = pose.length() > 1 ? pose[1].w : 1.0;
    float s = pose.length() > 4 ? pose[4].x : 0.0;
    if (abs(c) + abs(s) < 1e-4) c = 1.0;
    vec2 h = normalize(vec2(c, s));
    // Heading h faces along (cos h, sin h) in (x, z): x across the screen, z towards the viewer.
    mat3 heading = mat3(h.x, 0.0, h.y, 0.0, 1.0, 0.0, -h.y, 0.0, h.x);
    p = heading * p;
    n = heading * n;
}

// World (x across, y up, z towards the viewer) to the portrait's view, and to its clip space.
vec3 collieView(vec3 p) {
    return vec3(p.x, p.y * cos(collieTilt) - p.z * sin(collieTilt), p.y * sin(collieTilt) + p.z * cos(collieTilt));
}

vec4 collieClip(vec3 view) {
    // x: -1..1 m; y: -0.1..1.4 m; depth: 1 m in front of the feet is near, 1 m behind is far.
    return vec4(view.x, (view.y - 0.65) / 0.75, clamp(0.5 - view.z * 0.45, 0.0, 1.0), 1.0);
}
