#pragma once

#include "Render/Gpu/PixelFormat.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fernlow::render {

enum class BlendFactor {
    zero,
    one,
    sourceColor,
    oneMinusSourceColor,
    sourceAlpha,
    oneMinusSourceAlpha,
    destinationColor,
    oneMinusDestinationColor,
    destinationAlpha,
    oneMinusDestinationAlpha,
    blendColor,
    oneMinusBlendColor,
    blendAlpha,
    oneMinusBlendAlpha,
};

enum class BlendOperation { add, subtract, reverseSubtract, min, max };

// Off by default; when on, colour and alpha each blend as source x factor (op) destination x factor.
struct BlendState {
    bool enabled = false;
    BlendOperation colorOperation = BlendOperation::add;
    BlendOperation alphaOperation = BlendOperation::add;
    BlendFactor sourceColor = BlendFactor::one;
    BlendFactor destinationColor = BlendFactor::zero;
    BlendFactor sourceAlpha = BlendFactor::one;
    BlendFactor destinationAlpha = BlendFactor::zero;

    // Premultiplied colour over the target with the four factors given in the usual order.
    static BlendState factors(BlendFactor sourceColor, BlendFactor destinationColor, BlendFactor sourceAlpha,
                              BlendFactor destinationAlpha) {
        BlendState blend;
        blend.enabled = true;
        blend.sourceColor = sourceColor;
        blend.destinationColor = destinationColor;
        blend.sourceAlpha = sourceAlpha;
        blend.destinationAlpha = destinationAlpha;
        return blend;
    }

    friend bool operator==(const BlendState&, const BlendState&) = default;
};

struct ColorAttachmentFormat {
    PixelFormat format = PixelFormat::bgra8UnormSrgb;
    BlendState blend;
};

// A vertex and a fragment function of the shader library with the fixed-function state they run under. No vertex
// descriptor: vertex functions read their buffers by vertex and instance index. Without a fragment function the
// pipeline writes depth only.
struct RenderPipelineDescriptor {
    // The pipeline's debug label; empty means the fragment function's name (the vertex function's without one).
    std::string label;
    std::string vertexFunction;
    std::string fragmentFunction;
    std::vector<ColorAttachmentFormat> colorAttachments;
    std::optional<PixelFormat> depthFormat;
    int sampleCount = 1;

    std::string effectiveLabel() const {
        if (!label.empty()) return label;
        return fragmentFunction.empty() ? vertexFunction : fragmentFunction;
    }
};

class GlProgram;

// A linked GL program with its blending, attachment formats and sample count, made by GPU::makeRenderPipeline.
class RenderPipeline {
public:
    const RenderPipelineDescriptor& descriptor() const { return descriptor_; }
    const std::string& label() const { return label_; }
    unsigned program() const;
    // Where the vertex stage takes its first instance, or -1 when it does not draw instances.
    int baseInstanceLocation() const { return baseInstanceLocation_; }

private:
    friend class GPU;
    RenderPipeline(RenderPipelineDescriptor descriptor, std::shared_ptr<const GlProgram> program, int baseInstance)
        : descriptor_(std::move(descriptor)), label_(descriptor_.effectiveLabel()), program_(std::move(program)),
          baseInstanceLocation_(baseInstance) {}

    RenderPipelineDescriptor descriptor_;
    std::string label_;
    std::shared_ptr<const GlProgram> program_;
    int baseInstanceLocation_;
};

// A linked compute program; its threadgroup width is the x size its function declares.
class ComputePipeline {
public:
    const std::string& label() const { return label_; }
    unsigned program() const;
    int threadExecutionWidth() const { return width_; }

private:
    friend class GPU;
    ComputePipeline(std::string label, std::shared_ptr<const GlProgram> program, int width)
        : label_(std::move(label)), program_(std::move(program)), width_(width) {}

    std::string label_;
    std::shared_ptr<const GlProgram> program_;
    int width_;
};

// Owns one GL program object.
class GlProgram {
public:
    explicit GlProgram(unsigned id) : id_(id) {}
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    unsigned id() const { return id_; }

private:
    unsigned id_;
};

} // namespace fernlow::render
