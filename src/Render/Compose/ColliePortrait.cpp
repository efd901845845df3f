/*
 * Renders the dog into an offscreen portrait, a colour and a position texture, which a later pass
 * samples. The constructor loads the mesh and builds two pipelines, and any failure there ends the
 * program. Each draw() picks a portrait size, makes the targets when that size changes, then draws
 * the mesh and its tufts in one multisampled pass. bind() hands the resolved textures to another
 * encoder, so draw() has to come first.
 */
#include "Render/Compose/ColliePortrait.h"

#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/RenderEncoder.h"

#include "Platform/Fatal.h"
#include "Platform/Files.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fernlow::render {

namespace {

// In bytes, 16 MiB; a longer mesh file is refused and ends the program.
constexpr std::size_t largestMesh = 16u << 20;

// The file length must be a non-zero multiple of the record size, so that no draw reads a partial
// record. For triangles a record is three 32-bit indices, 12 bytes: 3600 bytes pass as 300
// triangles, 3601 do not.
std::shared_ptr<Buffer> meshBuffer(const GPU& gpu, const ResourceBundle& bundle, const char* name,
                                   std::size_t multiple) {
    std::optional<std::filesystem::path> file = bundle.find(name);
    if (!file) platform::fatal(std::string("Missing resource ") + name);
    auto bytes = platform::Files::read(*file, largestMesh);
    if (!bytes) platform::fatal(std::string("Unreadable resource ") + name + ": " + bytes.error().message);
    if (bytes.value().empty() || bytes.value().size() % multiple != 0) {
        platform::fatal(std::string("Resource ") + name + " is not a whole number of records");
    }
    std::shared_ptr<Buffer> buffer = gpu.makeBuffer(bytes.value(), StorageMode::shared, name);
    if (!buffer) platform::fatal(std::string("Buffer allocation failed: ") + name);
    return buffer;
}

// The sample count is the one the pipelines are built with; the attachments of a pass and its
// pipelines must agree on it.
std::shared_ptr<Texture> sampled(const GPU& gpu, PixelFormat format, int width, int height, StorageMode storage) {
    TextureDescriptor descriptor;
    descriptor.type = TextureType::texture2DMultisample;
    descriptor.format = format;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.sampleCount = ColliePortrait::sampleCount;
    descriptor.usage = TextureUsage::renderTarget;
    descriptor.storage = storage;
    std::shared_ptr<Texture> texture = gpu.makeTexture(descriptor);
    if (!texture) platform::fatal("Texture allocation failed: Portrait");
    return texture;
}

} // namespace

ColliePortrait::ColliePortrait(std::shared_ptr<const GPU> gpu, const ResourceBundle& bundle) : gpu_(std::move(gpu)) {
    if (!gpu_) platform::fatal("the dog's portrait needs a GPU context");
    RenderPipelineDescriptor descriptor;
    descriptor.label = "Collie portrait";
    descriptor.vertexFunction = "portraitVS";
    descriptor.fragmentFunction = "portraitFS";
    descriptor.colorAttachments = {{PixelFormat::rgba16Float, {}}, {PixelFormat::r16Float, {}}};
    descriptor.depthFormat = PixelFormat::depth32Float;
    descriptor.sampleCount = sampleCount;
    auto made = gpu_->makeRenderPipeline(descriptor);
    if (!made) platform::fatal(made.error().message);
    pipeline_ = made.value();
    // Only the vertex function changes. Fragment function, formats and sample count stay the same,
    // which lets both pipelines draw in one pass.
    descriptor.vertexFunction = "coatVS";
    auto coat = gpu_->makeRenderPipeline(descriptor);
    if (!coat) platform::fatal(coat.error().message);
    coat_ = coat.value();

    vertices_ = meshBuffer(*gpu_, bundle, "CollieVertices.bin", vertexStride);
    indices_ = meshBuffer(*gpu_, bundle, "CollieTriangles.bin", 3 * sizeof(std::uint32_t));
    indexCount_ = static_cast<int>(indices_->length() / sizeof(std::uint32_t));
}

// A pose that is too short draws nothing and leaves the earlier targets in place, so bind() goes
// on offering the last portrait.
void ColliePortrait::draw(std::span<const frame::float4> dog, const Buffer& uniforms, CommandBuffer& commandBuffer) {
    if (dog.size() < static_cast<std::size_t>(minPoseVectors)) return;
    // A dog close to the eye gets a portrait large enough to stay sharp.
    const bool large = dog[0].z > 540;
    const int width = large ? 1600 : 640;
    const int height = large ? 1200 : 480;
    // Comparing the width is enough, as the two sizes differ in it. The textures are kept from
    // frame to frame and made again only when the dog crosses the threshold: at 540 it still gets
    // 640 by 480, just above it 1600 by 1200.
    if (!targets_ || targets_->color->width() != width) {
        const GPU& gpu = *gpu_;
        const TextureUsage resolved = TextureUsage::shaderRead | TextureUsage::renderTarget;
        Targets targets;
        targets.color = gpu.texture(PixelFormat::rgba16Float, width, height, resolved, "Portrait");
        targets.position = gpu.texture(PixelFormat::r16Float, width, height, resolved, "Portrait");
        // The samples never leave the pass: they are resolved into the two textures and dropped.
        RenderPassColorAttachment color;
        color.texture = sampled(gpu, PixelFormat::rgba16Float, width, height, StorageMode::memoryless);
        color.resolveTexture = targets.color;
        color.load = LoadAction::clear;
        color.clearColor = {0, 0, 0, 0};
        color.store = StoreAction::multisampleResolve;
        // The copy takes over the clear to zero and the resolve; only the two textures are
        // replaced.
        RenderPassColorAttachment position = color;
        position.texture = sampled(gpu, PixelFormat::r16Float, width, height, StorageMode::memoryless);
        position.resolveTexture = targets.position;
        RenderPassDepthAttachment depth;
        depth.texture = sampled(gpu, PixelFormat::depth32Float, width, height, StorageMode::memoryless);
        depth.load = LoadAction::clear;
        depth.clearDepth = 1;
        // Depth only sorts surfaces within this pass and nothing reads it afterwards.
        depth.store = StoreAction::dontCare;
        targets.pass.colorAttachments = {color, position};
        targets.pass.depthAttachment = depth;
        targets.pass.label = "Collie portrait";
        targets_ = std::move(targets);
    }

    std::unique_ptr<RenderEncoder> encoder = commandBuffer.renderEncoder(targets_->pass);
    if (!encoder) return;
    encoder->setPipeline(*pipeline_);
    encoder->setDepthState(depthState_);
    encoder->setVertexBuffer(vertices_.get(), 0, 0);
    encoder->setFragmentBuffer(&uniforms, 0, 0);
    encoder->setVertexBytes(dog.data(), dog.size_bytes(), 1);
    // The fragment stage gets just the leading vectors of the pose, while the vertex stage gets
    // all of them.
    encoder->setFragmentBytes(dog.data(), sizeof(frame::float4) * minPoseVectors, 1);
    encoder->drawIndexedPrimitives(PrimitiveType::triangle, indexCount_, *indices_, 0);
    // A NaN would pass through the clamp, and converting it to int is undefined, so any value that
    // is not finite counts as zero tufts. Otherwise the fraction is dropped and the count capped:
    // 12.7 gives 12, 5000 gives 4096.
    const float wanted = std::isfinite(dog[3].x) ? dog[3].x : 0.0f;
    const int tufts = static_cast<int>(std::clamp(wanted, 0.0f, 4096.0f));
    encoder->setPipeline(*coat_);
    encoder->drawPrimitives(PrimitiveType::triangle, 0, coatVertices, tufts);
    encoder->endEncoding();
}

// Before the first portrait there is nothing to bind, and texture slots 1 and 2 stay as the caller
// left them.
void ColliePortrait::bind(RenderEncoder& encoder) const {
    if (!targets_) return;
    encoder.setFragmentTexture(targets_->color.get(), 1);
    encoder.setFragmentTexture(targets_->position.get(), 2);
}

} // namespace fernlow::render
