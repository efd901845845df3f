// Vertex stages only. The host draws a range of instances with a first instance, and gl_InstanceID does not count
// it, so the encoder hands the first instance over here before each draw.
layout(location = 0) uniform int baseInstance;

int instanceIndex() {
    return gl_InstanceID + baseInstance;
}
