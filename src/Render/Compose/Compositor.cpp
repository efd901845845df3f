/*
 * Builds the GPU objects that drawing frames relies on, then hands them out. The constructor makes
 * the stages common to scenes in one or two pipeline sets, single-sampled and multisampled, along
 * with the noise, depth states and three sets of frame buffers. Stages for occasional content come
 * later through prepare(), and the fleece and lodge pictures load on first request. Required
 * objects end the program when they cannot be made, whereas a missing picture falls back to noise
 * or null. Each frame starts at acquireBufferSet(), which waits on a fence before its buffers are
 * written again.
 */
#include "Render/Compose/Compositor.h"

#include "Render/Gpu/BlitEncoder.h"
#include "Render/Gpu/PngImage.h"

#include "Frame/GpuRecords.h"
#include "Platform/Fatal.h"
#include "Platform/Files.h"
#include "SceneBase/SplitMix64.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace fernlow::render {

namespace {

// Premultiplied blending: the source is added as it stands and the target fades by the source's
// alpha. A source of 0.3 with alpha 0.5 over 0.8 gives 0.3 + 0.8 x 0.5 = 0.7; a shader that
// returned unmultiplied colour would come out too bright.
constexpr BlendState over() {
    BlendState blend;
    blend.enabled = true;
    blend.sourceColor = BlendFactor::one;
    blend.destinationColor = BlendFactor::oneMinusSourceAlpha;
    blend.sourceAlpha = BlendFactor::one;
    blend.destinationAlpha = BlendFactor::oneMinusSourceAlpha;
    return blend;
}

// Premultiplied colour over what is there, keeping the target's alpha.
constexpr BlendState overKeepingAlpha() {
    BlendState blend = over();
    blend.sourceAlpha = BlendFactor::zero;
    blend.destinationAlpha = BlendFactor::one;
    return blend;
}

// Added light, keeping the target's alpha.
constexpr BlendState added() {
    // Only the colour factor for the target differs from overKeepingAlpha(): at one, the source's
    // alpha no longer darkens what lies beneath, so 0.2 over 0.7 gives 0.9.
    BlendState blend = over();
    blend.destinationColor = BlendFactor::one;
    blend.sourceAlpha = BlendFactor::zero;
    blend.destinationAlpha = BlendFactor::one;
    return blend;
}

// blade x (1 - destination alpha) + destination x destination alpha, keeping the alpha.
constexpr BlendState underCoverage() {
    // The target's alpha acts as a mask, so whatever is drawn earlier has to leave it right. With
    // alpha 0.25, a blade of 0.4 over 0.8 gives 0.4 x 0.75 + 0.8 x 0.25 = 0.5; at alpha 1 the
    // blade vanishes.
    BlendState blend;
    blend.enabled = true;
    blend.sourceColor = BlendFactor::oneMinusDestinationAlpha;
    blend.destinationColor = BlendFactor::destinationAlpha;
    blend.sourceAlpha = BlendFactor::zero;
    blend.destinationAlpha = BlendFactor::one;
    return blend;
}

// Shared storage lets the CPU write the records straight into memory the GPU reads, which is why a
// set must not be rewritten while its frame is in flight. The result is not null, so callers skip
// the check.
std::shared_ptr<Buffer> frameBuffer(const GPU& gpu, std::size_t bytes, const char* label) {
    std::shared_ptr<Buffer> buffer = gpu.makeBuffer(bytes, StorageMode::shared, label);
    if (!buffer) platform::fatal(std::string("Buffer allocation failed: ") + label);
    return buffer;
}

} // namespace

Compositor::Compositor(std::shared_ptr<const GPU> gpu, PixelFormat pixelFormat, ResourceBundle bundle)
    : gpu_(std::move(gpu)), bundle_(std::move(bundle)), pixelFormat_(pixelFormat) {
    // Must precede the dereference below and the calls to pipelines(), which reach the device
    // through gpu_.
    if (!gpu_) platform::fatal("a compositor needs a GPU context");
    const GPU& device = *gpu_;

    flat_ = pipelines(false);
    // Without unified memory deep_ stays empty, and the maps below are skipped with it. Code that
    // wants the multisampled path has to test deep_ first.
    if (device.hasUnifiedMemory()) deep_ = pipelines(true);

    // The format is fixed here instead of following pixelFormat_, so the texture this pipeline
    // draws into must be bgra8UnormSrgb whatever the host's drawable is.
    RenderPipelineDescriptor cloudPicture;
    cloudPicture.vertexFunction = "cloudPictureVS";
    cloudPicture.fragmentFunction = "cloudPictureFS";
    cloudPicture.colorAttachments = {{PixelFormat::bgra8UnormSrgb, {}}};
    cloudCachePSO_ = pipeline(cloudPicture);

    auto tiles = device.makeComputePipeline("plateTilesKernel");
    if (!tiles) platform::fatal(tiles.error().message);
    tilesKernel_ = std::move(tiles).value();

    // Only the live blades read the breeze and press maps: without the multisampled set they would be kept for
    // nothing (their pipelines too, which a software rasteriser holds at a few megabytes each).
    if (deep_) {
        const TextureUsage mapUsage = TextureUsage::shaderRead | TextureUsage::renderTarget;
        RenderPipelineDescriptor breeze;
        breeze.vertexFunction = "breezeVS";
        breeze.fragmentFunction = "breezeFS";
        breeze.colorAttachments = {{PixelFormat::rgba16Float, {}}};
        breezePSO_ = pipeline(breeze);
        breeze_ = device.texture(PixelFormat::rgba16Float, 256, 256, mapUsage, "breeze");

        RenderPipelineDescriptor press;
        press.vertexFunction = "breezeVS";
        press.fragmentFunction = "pressFS";
        press.colorAttachments = {{PixelFormat::rgba16Float, {}}};
        pressPSO_ = pipeline(press);
        // A texel of rgba16Float takes four channels of 2 bytes, so the clearing upload below
        // needs 512 x 512 x 8 = 2,097,152 bytes. A change of size or format here must be carried
        // into that line.
        pressMap_ = device.texture(PixelFormat::rgba16Float, 512, 512, mapUsage, "press");
        // The map is drawn only once something presses; until then the blades read it as it was made, which is
        // whatever the memory held, so it starts cleared.
        pressMap_->replace(0, std::vector<std::uint8_t>(512u * 512u * 8u, 0));
    }

    // locks() hands this texture out when the fleece file cannot be used, so it has to exist
    // before any call to it.
    noise_ = makeNoise(device);

    // Three ways to treat depth: ignore it, test and write it, or test without writing. Under the
    // last, a draw is hidden by nearer depth already written but leaves no depth of its own, so
    // overlaps between such draws are settled by their order.
    depthOff_ = {CompareFunction::always, false};
    depthBlades_ = {CompareFunction::less, true};
    depthSheep_ = {CompareFunction::less, false};

    // Each buffer is sized for the full capacity of its record type, so a frame within
    // FrameCapacity needs no reallocation. The tile buffers of the set are left null here.
    for (BufferSet& set : sets_) {
        set.uniforms = frameBuffer(device, sizeof(frame::FrameUniforms), "frame.uniforms");
        set.puffs = frameBuffer(device, sizeof(frame::Puff) * frame::FrameCapacity::puffs, "frame.puffs");
        set.clouds = frameBuffer(device, sizeof(frame::CloudInstance) * frame::FrameCapacity::clouds, "frame.clouds");
        set.sheep = frameBuffer(device, sizeof(frame::SheepInstance) * frame::FrameCapacity::sheep, "frame.sheep");
        set.glows = frameBuffer(device, sizeof(frame::GlowInstance) * frame::FrameCapacity::glows, "frame.glows");
        set.sprites =
            frameBuffer(device, sizeof(frame::SpriteInstance) * frame::FrameCapacity::sprites, "frame.sprites");
    }
}

Compositor::~Compositor() {
    // The GPU may still read the last frames' buffers; they are released only once it has passed them.
    for (BufferSet& set : sets_) set.inFlight.wait();
}

// The single gate for render pipelines: callers get a usable one or the program ends, so none of
// them tests the result.
std::shared_ptr<RenderPipeline> Compositor::pipeline(const RenderPipelineDescriptor& descriptor) const {
    auto made = gpu_->makeRenderPipeline(descriptor);
    // Nothing falls back: a pipeline the device refuses is a fault of the program.
    if (!made) platform::fatal(made.error().message);
    return made.value();
}

// Colour goes to the host's pixel format. The sample count and depth format must match the pass a
// pipeline is used in, so stages of the two sets cannot be swapped.
std::shared_ptr<RenderPipeline> Compositor::stage(bool deep, const char* vertex, const char* fragment,
                                                  BlendState blend) const {
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = vertex;
    descriptor.fragmentFunction = fragment;
    descriptor.colorAttachments = {{pixelFormat_, blend}};
    if (deep) {
        descriptor.sampleCount = 4;
        descriptor.depthFormat = PixelFormat::depth32Float;
    }
    return pipeline(descriptor);
}

// Fills in the stages not left to prepare(); collie, glow, tree and sprite remain null. The deep
// set differs in its sheep fragment stage and in having blades, which the flat set leaves null.
Compositor::Pipelines Compositor::pipelines(bool deep) const {
    Pipelines set;
    set.plateSky = stage(deep, "plateSkyVS", "plateFS", {});
    set.plateGrid = stage(deep, "plateGridVS", "plateFS", {});
    set.plateGridTexel = stage(deep, "plateGridVS", "plateTexelFS", {});
    set.cloud = stage(deep, "cloudVS", "cloudFS", over());
    set.cloudBlit = stage(deep, "cloudBlitVS", "cloudBlitFS", over());
    set.sheep = stage(deep, "sheepBandsVS", deep ? "sheepDepthFS" : "sheepFS", over());
    if (deep) set.blades = stage(deep, "liveBladeVS", "liveBladeFS", underCoverage());
    return set;
}

// A tree counts only when the frame asks for it and the meadow has one with a texture. The dog's
// threshold is the one below which the portrait draws nothing: 13 vectors give false, 14 give
// true.
Compositor::Uses Compositor::Uses::of(const frame::FrameData& frame, const Meadow& meadow) {
    Uses uses;
    uses.tree = frame.tree && meadow.tree && meadow.tree->texture;
    uses.glows = !frame.glows.empty();
    uses.sprites = !frame.sprites.empty();
    uses.dog = frame.dog.size() >= static_cast<std::size_t>(ColliePortrait::minPoseVectors);
    uses.visit = frame.visit.has_value();
    return uses;
}

// Both sets are filled whichever one the coming frame uses, so a later change of path finds its
// occasional stages already made.
void Compositor::prepare(Uses uses) {
    prepare(flat_, false, uses);
    if (deep_) prepare(*deep_, true, uses);
}

// The null tests make repeated calls cheap, and a stage once made is kept even if later frames do
// not use it.
void Compositor::prepare(Pipelines& set, bool deep, Uses uses) {
    if (uses.tree && !set.tree) set.tree = stage(deep, "treeVS", "treeFS", overKeepingAlpha());
    if (uses.glows && !set.glow) set.glow = stage(deep, "glowVS", "glowFS", added());
    if (uses.sprites && !set.sprite) set.sprite = stage(deep, "spriteVS", "spriteFS", overKeepingAlpha());
    if (uses.dog && !set.collie) set.collie = stage(deep, "collieVS", deep ? "collieDepthFS" : "collieFS", over());
    // The visit draws into the single-sampled target whichever set composed the scene.
    if (uses.visit && !visitPipeline_) {
        // The test on visitPipeline_ stands for both pipelines: it is assigned last, so when it is
        // set inkPipeline_ is too.
        RenderPipelineDescriptor ink;
        ink.vertexFunction = "inkVS";
        ink.fragmentFunction = "inkFS";
        // Overlapping ink keeps the stronger value instead of adding up: 0.6 and 0.4 leave 0.6,
        // not 1. The target has a single channel, so the alpha operation does not matter.
        BlendState maximum;
        maximum.enabled = true;
        maximum.colorOperation = BlendOperation::max;
        maximum.sourceColor = BlendFactor::one;
        maximum.destinationColor = BlendFactor::one;
        ink.colorAttachments = {{PixelFormat::r8Unorm, maximum}};
        inkPipeline_ = pipeline(ink);

        RenderPipelineDescriptor visit;
        visit.vertexFunction = "visitVS";
        visit.fragmentFunction = "visitFS";
        visit.colorAttachments = {{pixelFormat_, {}}};
        visitPipeline_ = pipeline(visit);
    }
}

// Sums five octaves of smoothed lattice noise per channel, with 8, 16, 32, 64 and 128 cells across
// and amplitudes halving from 0.5. One generator with a fixed seed runs through all channels, so
// they differ from each other while the bytes repeat on each call. Reordering the loops or drawing
// an extra number changes the picture.
std::shared_ptr<Texture> Compositor::makeNoise(const GPU& gpu) {
    constexpr int size = noiseSize;
    constexpr int texels = size * size;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(texels) * 4, 0);
    scene::SplitMix64 random(0xC10D5EEDull);
    std::vector<float> field(texels);
    std::vector<float> lattice;
    for (int channel = 0; channel < 4; ++channel) {
        std::fill(field.begin(), field.end(), 0.0f);
        float amplitude = 0.5f;
        int cells = 8;
        float total = 0;
        while (true) {
            lattice.resize(static_cast<std::size_t>(cells) * cells);
            for (float& value : lattice) value = random.unit();
            auto at = [&](int row, int column) { return lattice[static_cast<std::size_t>(row) * cells + column]; };
            for (int j = 0; j < size; ++j) {
                // Texel row to lattice row. With 8 cells, j = 250 gives u = 7.8125: y0 is 7, y1
                // wraps to 0 and fy is 0.8125. That wrap is what lets the last row run into the
                // first without a seam.
                const float u = static_cast<float>(cells * j) / size;
                const int whole = static_cast<int>(u);
                const int y0 = whole % cells, y1 = (y0 + 1) % cells;
                const float fy = u - static_cast<float>(whole);
                // Smoothstep flattens the slope at lattice lines, hiding the creases plain linear
                // blending would show: 0.25 becomes 0.0625 x 2.5 = 0.15625.
                const float sy = fy * fy * (3 - 2 * fy);
                for (int k = 0; k < size; ++k) {
                    const float v = static_cast<float>(cells * k) / size;
                    const int wholeV = static_cast<int>(v);
                    const int x0 = wholeV % cells, x1 = (x0 + 1) % cells;
                    const float fx = v - static_cast<float>(wholeV);
                    const float sx = fx * fx * (3 - 2 * fx);
                    const float top = at(y0, x0) + sx * (at(y0, x1) - at(y0, x0));
                    const float bottom = at(y1, x0) + sx * (at(y1, x1) - at(y1, x0));
                    field[static_cast<std::size_t>(size) * j + k] += amplitude * ((1 - sy) * top + sy * bottom);
                }
            }
            total += amplitude;
            // Checked after the octave is added, so 128 cells is the last one, at two texels a
            // cell. The amplitudes then total 0.96875, which the scaling below divides out.
            if (cells > 64) break;
            cells *= 2;
            amplitude *= 0.5f;
        }
        for (int i = 0; i < texels; ++i) {
            // Averaged octaves crowd around the middle, so contrast is stretched 2.1 times about
            // 0.5: 0.6 becomes 0.71 and is stored as 181. Values beyond roughly 0.26 and 0.74
            // leave the byte range, and the clamp must come before the cast because converting an
            // out-of-range float is undefined.
            const float t = ((field[i] / total - 0.5f) * 2.1f + 0.5f) * 255.0f;
            bytes[static_cast<std::size_t>(i) * 4 + channel] = static_cast<std::uint8_t>(std::clamp(t, 0.0f, 255.0f));
        }
    }

    TextureDescriptor descriptor;
    descriptor.format = PixelFormat::rgba8Unorm;
    descriptor.width = size;
    descriptor.height = size;
    descriptor.mipLevels = TextureDescriptor::fullMipCount(size, size);
    descriptor.usage = TextureUsage::shaderRead;
    descriptor.label = "noise";
    std::shared_ptr<Texture> texture = gpu.makeTexture(descriptor);
    if (!texture) platform::fatal("Texture allocation failed: noise");
    // The lattice wraps, so the noise tiles and is sampled across its edges.
    texture->setSampling(Texture::Filter::linear, Texture::Wrap::repeat);
    texture->replace(0, bytes);
    if (auto commands = gpu.queue().commandBuffer()) {
        if (auto blit = commands->blitEncoder()) {
            blit->generateMipmaps(*texture);
            blit->endEncoding();
            commands->commit();
        }
    }
    return texture;
}

// Each early return hands back the caller's noise, so the result may be the very same texture.
// Nothing is uploaded until the file, texture, command buffer and encoder are all in hand.
std::shared_ptr<Texture> Compositor::makeLocks(const GPU& gpu, std::shared_ptr<Texture> noise,
                                               const ResourceBundle& bundle) {
    std::optional<std::filesystem::path> file = bundle.find("Fleece.rgba");
    if (!file) return noise;
    std::error_code error;
    // The size must be exactly 512 x 512 x 4 = 1,048,576 bytes, as the raw file carries no
    // dimensions to check. The call stands on the left so that error is filled in before it is
    // read.
    if (std::filesystem::file_size(*file, error) != fleeceBytes || error) return noise;
    auto bytes = platform::Files::read(*file, fleeceBytes);
    // Checks the length again, since the file can change between the size query and the read.
    if (!bytes || bytes.value().size() != fleeceBytes) return noise;

    TextureDescriptor descriptor;
    descriptor.format = PixelFormat::rgba8Unorm;
    descriptor.width = fleeceSize;
    descriptor.height = fleeceSize;
    descriptor.mipLevels = TextureDescriptor::fullMipCount(fleeceSize, fleeceSize);
    descriptor.usage = TextureUsage::shaderRead;
    descriptor.label = "Fleece curls";
    std::shared_ptr<Texture> texture = gpu.makeTexture(descriptor);
    auto commands = gpu.queue().commandBuffer();
    if (!texture || !commands) return noise;
    auto blit = commands->blitEncoder();
    if (!blit) return noise;
    texture->setSampling(Texture::Filter::linear, Texture::Wrap::repeat);
    texture->replace(0, bytes.value());
    blit->generateMipmaps(*texture);
    blit->endEncoding();
    commands->commit();
    return texture;
}

// The fallback is cached like the real curls, so a missing file is looked for once.
const std::shared_ptr<Texture>& Compositor::locks() {
    if (!locks_) locks_ = makeLocks(*gpu_, noise_, bundle_);
    return locks_;
}

const std::shared_ptr<Texture>& Compositor::lodge() {
    if (lodgeTried_) return lodge_;
    // Set before any of the returns below, so a failed attempt also counts and later calls return
    // null without touching the disk.
    lodgeTried_ = true;
    std::optional<std::filesystem::path> file = bundle_.find("Lodge.png");
    if (!file) return lodge_;
    // Caps the read at 67,108,864 bytes.
    constexpr std::size_t largestFile = 64u << 20;
    auto bytes = platform::Files::read(*file, largestFile);
    if (!bytes) return lodge_;
    auto image = PngImage::decode(bytes.value());
    if (!image) return lodge_;

    TextureDescriptor descriptor;
    // The picture holds sRGB colour, which sampling turns into linear light; the noise and fleece
    // use the plain format and are read as stored.
    descriptor.format = PixelFormat::rgba8UnormSrgb;
    descriptor.width = image.value().width;
    descriptor.height = image.value().height;
    descriptor.mipLevels = TextureDescriptor::fullMipCount(descriptor.width, descriptor.height);
    descriptor.usage = TextureUsage::shaderRead;
    descriptor.label = "Lodge.png";
    std::shared_ptr<Texture> texture = gpu_->makeTexture(descriptor);
    if (!texture) return lodge_;
    texture->replace(0, image.value().rgba);
    if (auto commands = gpu_->queue().commandBuffer()) {
        if (auto blit = commands->blitEncoder()) {
            blit->generateMipmaps(*texture);
            blit->endEncoding();
            commands->commit();
        }
    }
    lodge_ = std::move(texture);
    return lodge_;
}

// Sets go round by frame number: frames 0, 1 and 2 take sets 0, 1 and 2, and frame 3 returns to
// set 0, blocking here until the GPU has passed frame 0. The caller must end the frame with
// finishBufferSet(), or the next wait on this set does not cover it. After the return frameIndex_
// already counts this frame, so its set is (frameIndex_ - 1) % 3.
Compositor::BufferSet& Compositor::acquireBufferSet() {
    BufferSet& set = sets_[static_cast<std::size_t>(frameIndex_ % bufferSetCount)];
    // Triple buffering alone only hopes the GPU is two frames behind at most; the fence makes sure.
    set.inFlight.wait();
    ++frameIndex_;
    return set;
}

} // namespace fernlow::render
