/*
 * Reads program ids through a shared GlProgram, whose destructor deletes the GL object once its
 * last holder lets go.
 */
#include "Render/Gpu/RenderPipeline.h"

#include "Render/Gpu/Gl.h"

namespace fernlow::render {

GlProgram::~GlProgram() { glDeleteProgram(id_); }

unsigned RenderPipeline::program() const { return program_->id(); }

unsigned ComputePipeline::program() const { return program_->id(); }

} // namespace fernlow::render
