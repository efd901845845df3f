#pragma once

// The one way render code reaches OpenGL: the 4.5 core prototypes, resolved by libOpenGL, which dispatches to
// whichever vendor library owns the current context (EGL here, GLX or EGL under Qt).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
