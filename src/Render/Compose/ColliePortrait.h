#pragma once

#include "Render/Gpu/Buffer.h"
#include "Render/Gpu/DepthState.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/RenderPassDescriptor.h"
#include "Render/Gpu/RenderPipeline.h"
#include "Render/Gpu/ResourceBundle.h"
#include "Render/Gpu/Texture.h"

#include "Frame/Vectors.h"

#include <memory>
#include <optional>
#include <span>

namespace fernlow::render {

class CommandBuffer;
class RenderEncoder;

// The sheepdog drawn from its mesh into an offscreen portrait, which the compositor then lays into the meadow like
// a sprite with depth. The dog is switched off, so no scene asks for it; the portrait still builds and draws, so
// that switching it on is a matter of the scene alone. Main thread, with the compositor that owns it.
//
// The dog's pose vectors, as the portrait stages read them (at least minPoseVectors of them):
//   0  feet x, feet y (pixels), pixels per metre, depth-of-field blur (pixels)
//   1  depth value at the dog's front, at its back, light (1 in full sun), cosine of the heading
//   2  tint rgb (cloud shade), unused
//   3  coat tufts to draw, walk phase (radians), head turn (radians), tail wag (-1 to 1)
//   4  sine of the heading, mouth open (0 to 1), ear lift (0 to 1), crouch (0 to 1)
//   5-13 kept for the pose of later scenes; zero
class ColliePortrait {
public:
    static constexpr int sampleCount = 4;
    static constexpr int minPoseVectors = 14;
    // Vertices of one coat draw: 36 strands of 18 segments, each segment two triangles.
    static constexpr int coatVertices = 3888;
    // One mesh vertex: position (x, y, z, part) and normal (x, y, z, coat mark), metres with y up and the dog
    // facing +x, its feet at the origin.
    static constexpr std::size_t vertexStride = 32;

    struct Targets {
        RenderPassDescriptor pass;
        std::shared_ptr<Texture> color;
        std::shared_ptr<Texture> position;
    };

    // Reads "CollieVertices.bin" and "CollieTriangles.bin" from the bundle and builds both pipelines; a missing or
    // unreadable mesh and a pipeline the device refuses stop the program.
    ColliePortrait(std::shared_ptr<const GPU> gpu, const ResourceBundle& bundle = ResourceBundle::main());

    // Renders the dog offscreen into the targets, made again when the requested size changes. Fewer than
    // minPoseVectors vectors draw nothing.
    void draw(std::span<const frame::float4> dog, const Buffer& uniforms, CommandBuffer& commandBuffer);
    // Puts the portrait's colour and position at fragment textures 1 and 2 (nothing while there are no targets).
    void bind(RenderEncoder& encoder) const;

    const std::optional<Targets>& targets() const { return targets_; }
    int indexCount() const { return indexCount_; }

private:
    std::shared_ptr<const GPU> gpu_;
    std::shared_ptr<RenderPipeline> pipeline_;
    std::shared_ptr<RenderPipeline> coat_;
    DepthState depthState_{CompareFunction::less, true};
    std::shared_ptr<Buffer> vertices_;
    std::shared_ptr<Buffer> indices_;
    int indexCount_ = 0;
    std::optional<Targets> targets_;
};

} // namespace fernlow::render
