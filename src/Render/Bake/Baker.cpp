/*
 * Renders the meadow many times through shifted lens points, keeps running means of the passes and
 * resolves them into the plate and its companion textures. The constructor makes the targets and
 * pipelines and settles whether blades are shaped once into buffers or per vertex. Each encode
 * call then fills one command buffer with the set-up if it is still due, some passes, and the
 * resolve after the last. The set-up's light map, shadow maps and shaped blades feed every pass.
 * passesDone_ numbers the next pass and so sets its weight, while sound_ turns false when the
 * means are spoilt. encodeDraft resolves the means so far into textures of its own.
 */
#include "Render/Bake/Baker.h"

#include "Render/Bake/BakeTree.h"
#include "Render/Bake/BakerMemory.h"
#include "Render/Gpu/BlitEncoder.h"
#include "Render/Gpu/ComputeEncoder.h"
#include "Render/Gpu/GPU.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/RenderEncoder.h"

#include "Platform/Fatal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace fernlow::render {

namespace {

constexpr float pi = 3.1415925f;

// Draw counts fixed by the shaders' geometry.
constexpr int groundVertices = 1282; // one row of 640 segments
// These 700 strips lie between 701 lines of points, which is why encodeBladeShapes makes room for
// groundRows + 1 of them.
constexpr int groundRows = 700;      // 240 near rows and 460 far rows
constexpr int bladeVertices = 9;     // four segments and the tip
constexpr int flowerVertices = 4;
constexpr int trunkVertices = 672;
constexpr int lumpVertices = 756;
constexpr int lightMapWidth = 2048;
constexpr int lightMapHeight = 1024;

// Rounding up keeps the last column or row of an odd plate: 1081 becomes 541. The half-size
// textures and the field all take their size from this, so they stay in step.
int halfUp(int n) { return (n + 1) / 2; }

int levelsUpTo(int width, int height, int most) {
    return std::min(TextureDescriptor::fullMipCount(width, height), most);
}

ColorAttachmentFormat attachment(PixelFormat format, BlendState blend = {}) { return {format, blend}; }

// The running mean: the pass's weight 1 / (k + 1) arrives as the blend alpha.
BlendState meanBlend() {
    // The result is the source times w plus the old mean times 1 - w. Pass 0 has weight 1 and
    // replaces what was there; pass 2 has weight 1/3, so the mean of the first two keeps two
    // thirds and all three count equally.
    return BlendState::factors(BlendFactor::blendAlpha, BlendFactor::oneMinusBlendAlpha, BlendFactor::blendAlpha,
                               BlendFactor::oneMinusBlendAlpha);
}

// The formats must match the pass that encodePass opens: passColor_ and passAux_ as two half-float
// colour targets and passDepth_ as depth. A stage with other attachments cannot be drawn there.
RenderPipelineDescriptor sceneStage(const char* vertex, const char* fragment) {
    RenderPipelineDescriptor d;
    d.label = vertex;
    d.vertexFunction = vertex;
    d.fragmentFunction = fragment;
    d.colorAttachments = {attachment(PixelFormat::rgba16Float), attachment(PixelFormat::rgba16Float)};
    d.depthFormat = PixelFormat::depth32Float;
    return d;
}

// The tree's own pass has a single colour target, so its stages cannot share the descriptor of the
// scene's stages.
RenderPipelineDescriptor treeStage(const char* vertex, const char* fragment) {
    RenderPipelineDescriptor d;
    d.label = vertex;
    d.vertexFunction = vertex;
    d.fragmentFunction = fragment;
    d.colorAttachments = {attachment(PixelFormat::rgba16Float)};
    d.depthFormat = PixelFormat::depth32Float;
    return d;
}

// The full-target stages have no depth format, and their draws take three vertices without a
// vertex buffer.
RenderPipelineDescriptor quadStage(const char* label, const char* fragment, std::vector<ColorAttachmentFormat> out) {
    RenderPipelineDescriptor d;
    d.label = label;
    d.vertexFunction = "quadVS";
    d.fragmentFunction = fragment;
    d.colorAttachments = std::move(out);
    return d;
}

RenderPassColorAttachment target(std::shared_ptr<Texture> texture, LoadAction load, int level = 0) {
    RenderPassColorAttachment a;
    a.texture = std::move(texture);
    a.level = level;
    a.load = load;
    a.store = StoreAction::store;
    a.clearColor = {0, 0, 0, 0};
    return a;
}

// Depth is cleared to 1, the far end. The shadow maps are stored because later passes sample them;
// the other depth targets are dropped after their pass.
RenderPassDepthAttachment depthTarget(std::shared_ptr<Texture> texture, StoreAction store) {
    RenderPassDepthAttachment a;
    a.texture = std::move(texture);
    a.load = LoadAction::clear;
    a.clearDepth = 1;
    a.store = store;
    return a;
}

std::shared_ptr<Buffer> recordBuffer(const GPU& gpu, const std::vector<BakeTree::Record>& records,
                                     const char* label) {
    // No records give no buffer, which the constructor takes as a reason to make no tree layer at
    // all.
    if (records.empty()) return nullptr;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(records.data());
    return gpu.makeBuffer(std::span(bytes, records.size() * sizeof(BakeTree::Record)), StorageMode::privateGpu,
                          label);
}

// The listed blades' records reach storedBladeVS and storedBladeShadowVS as attributes of their instance, four vec4
// at locations 0 to 3 (storage-buffer reads were most of the blade draw's single-threaded vertex time), for this
// draw only.
// Draws `count` instances in runs of at most `run` (0: all at once). Before each run is binned, the run before the
// last must have been rasterised: a software rasteriser otherwise bins one long draw far ahead of its threads and
// holds every waiting triangle in memory. Two runs in the queue keep its threads busy while the next is binned.
void drawInRuns(RenderEncoder& encoder, int vertices, int count, int run, int firstVertex = 0) {
    if (run <= 0 || count <= run) {
        encoder.drawPrimitives(PrimitiveType::triangleStrip, firstVertex, vertices, count);
        return;
    }
    // The fence behind the previous run. With 250 instances in runs of 100, the second draw is
    // queued and the first then waited for, so the third draw starts with only the second possibly
    // still at work.
    GLsync waiting = nullptr;
    for (int first = 0; first < count; first += run) {
        encoder.drawPrimitives(PrimitiveType::triangleStrip, firstVertex, vertices, std::min(run, count - first),
                               first);
        GLsync mark = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (waiting) {
            // The wait has no time limit, so the flush bit matters: it makes sure that the fence
            // has been submitted and can be reached.
            glClientWaitSync(waiting, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
            glDeleteSync(waiting);
        }
        waiting = mark;
    }
    // The last fence is deleted without a wait: nobody here needs the final run to be finished,
    // but the sync object must still be given back.
    if (waiting) glDeleteSync(waiting);
}

// The blades the cull listed for one view. In runs, the count the cull wrote is read back first, which waits for
// the cull: the baker runs on a thread of its own, where that costs the main loop nothing.
void drawListedBlades(RenderEncoder& encoder, const Buffer& records, const Buffer& draw, int run) {
    // Four vec4 for each instance make the 64-byte stride of listedBlades_. They are taken off
    // again after the draw, so that the flowers or the ground drawn next do not fetch from them.
    encoder.setInstanceAttributes(&records, 4);
    if (run <= 0) {
        encoder.drawPrimitivesIndirect(PrimitiveType::triangleStrip, draw, 0);
    } else {
        const std::vector<std::uint8_t> words = draw.read();
        // The cull writes the vertex count, the instance count and the first vertex, in that
        // order. If the read comes back short, the zeros stay and nothing is drawn.
        std::uint32_t arguments[3] = {0, 0, 0};
        if (words.size() >= sizeof arguments) std::memcpy(arguments, words.data(), sizeof arguments);
        drawInRuns(encoder, static_cast<int>(arguments[0]), static_cast<int>(arguments[1]), run,
                   static_cast<int>(arguments[2]));
    }
    encoder.setInstanceAttributes(nullptr, 0);
}

} // namespace

// ---- Static makers ----

std::shared_ptr<Texture> Baker::makePlate(const GPU& gpu, int width, int height) {
    TextureDescriptor d;
    d.format = PixelFormat::bgra8UnormSrgb;
    d.width = std::max(width, 1);
    d.height = std::max(height, 1);
    d.usage = TextureUsage::shaderRead | TextureUsage::renderTarget;
    // Without unified memory the textures are managed, and these are the ones that encodeResolve
    // and encodeDraft synchronise at the end of their blits.
    d.storage = gpu.hasUnifiedMemory() ? StorageMode::shared : StorageMode::managed;
    d.label = "plate";
    return gpu.texture(d.format, d.width, d.height, d.usage, d.label, d.storage);
}

std::shared_ptr<Texture> Baker::makeSunlight(const GPU& gpu, int width, int height) {
    const StorageMode storage = gpu.hasUnifiedMemory() ? StorageMode::shared : StorageMode::managed;
    // The same half size as aux_, because one accumulation pass writes to both as its two colour
    // targets.
    return gpu.texture(PixelFormat::r16Float, halfUp(width), halfUp(height),
                       TextureUsage::shaderRead | TextureUsage::renderTarget, "plate.direct", storage);
}

Baker::Size Baker::fieldSize(int plateWidth, int plateHeight) {
    // This is the size of level 2 of aux_, from which encodeResolve fills the field by plain
    // copies. A plate 1921 wide gives 961 for aux_, and both 961 / 4 and two halvings of 961 give
    // 240.
    return {std::max(1, halfUp(plateWidth) / 4), std::max(1, halfUp(plateHeight) / 4)};
}

std::shared_ptr<Texture> Baker::makeField(const GPU& gpu, int plateWidth, int plateHeight) {
    const Size size = fieldSize(plateWidth, plateHeight);
    TextureDescriptor d;
    d.format = PixelFormat::rgba16Float;
    d.width = size.width;
    d.height = size.height;
    d.mipLevels = levelsUpTo(size.width, size.height, 3);
    // Blits fill the field and shaders read it; no pass renders into it, so it needs no
    // render-target usage.
    d.usage = TextureUsage::shaderRead;
    d.storage = gpu.hasUnifiedMemory() ? StorageMode::shared : StorageMode::managed;
    d.label = "plate.field";
    std::shared_ptr<Texture> texture = gpu.makeTexture(d);
    if (!texture) platform::fatal("Texture allocation failed: plate.field");
    return texture;
}

std::shared_ptr<Texture> Baker::makeTreePicture(const GPU& gpu, TreeBox box) {
    const StorageMode storage = gpu.hasUnifiedMemory() ? StorageMode::shared : StorageMode::managed;
    return gpu.texture(PixelFormat::bgra8UnormSrgb, box.width, box.height,
                       TextureUsage::shaderRead | TextureUsage::renderTarget, "plate.tree", storage);
}

// Finds the rectangle of plate pixels that the blurred tree can touch, by projecting three rings
// of 24 points around it and widening the result. Without a box there is no tree layer: that is
// the answer for other kinds of theme, when no tree is installed, and when the tree is out of view
// or tiny.
std::optional<TreeBox> Baker::treeBox(const BakeSettings& settings, const scene::Theme& theme) {
    if (theme.kind != scene::Theme::Kind::christmas) return std::nullopt;
    const std::shared_ptr<const BakeTree> tree = BakeTree::standard();
    if (!tree) return std::nullopt;
    const float w = static_cast<float>(settings.width);
    const float h = static_cast<float>(settings.height);
    const scene::Camera camera(w / h);
    const scene::float3 b = tree->base;
    const float r = BakeTree::radius + 0.1f;
    const float top = BakeTree::height;

    // The bounds start inside out, so the first projected point replaces all four of them.
    float umin = 1e30f, vmin = 1e30f, umax = -1e30f, vmax = -1e30f, deepest = 0;
    bool any = false;
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) / 24.0f * 2.0f * pi;
        const float c = std::cos(a);
        const float s = std::sin(a);
        // One ring just below the base and one 0.9 higher, both a little wider than the tree, and
        // a narrow one above the top. Together they enclose a tapering shape, and the box around
        // their projections covers what lies between them.
        const scene::float3 points[3] = {{b.x + r * c, b.y - 0.08f, b.z + r * s},
                                         {b.x + r * c, b.y + 0.9f, b.z + r * s},
                                         {b.x + 0.16f * c, b.y + top + 0.26f, b.z + 0.16f * s}};
        for (const scene::float3& p : points) {
            const auto projected = camera.project(p);
            // A point that does not project is left out, so the box comes from the remaining
            // points alone.
            if (!projected) continue;
            any = true;
            umin = std::min(umin, projected->uv.x);
            umax = std::max(umax, projected->uv.x);
            vmin = std::min(vmin, projected->uv.y);
            vmax = std::max(vmax, projected->uv.y);
            deepest = std::max(deepest, projected->depth);
        }
    }
    if (!any) return std::nullopt;
    // The blur at the deepest point, turned from a fraction of the width into pixels, plus 6
    // pixels to spare. The tree must fit with its soft edge, or the edge would be cut off at the
    // box.
    const float margin = camera.cocFraction(deepest) * w + 6;
    // Edges round outwards and then stop at the plate: with a width of 1000, umin 0.2 and a margin
    // of 10.5, the box starts at pixel 189.
    const int x0 = std::max(0, static_cast<int>(std::floor(w * umin - margin)));
    const int y0 = std::max(0, static_cast<int>(std::floor(h * vmin - margin)));
    const int x1 = std::min(settings.width, static_cast<int>(std::ceil(w * umax + margin)));
    const int y1 = std::min(settings.height, static_cast<int>(std::ceil(h * vmax + margin)));
    // A tree wholly outside the plate gives a negative width or height after the clamps, so this
    // test drops it along with the very small ones.
    if (x1 - x0 < 9 || y1 - y0 < 9) return std::nullopt;
    return TreeBox{x0, y0, x1 - x0, y1 - y0};
}

// ---- Set-up ----

std::shared_ptr<Texture> Baker::shared(PixelFormat format, int width, int height, int levels, const char* label) const {
    // Unlike the plain texture call used for most targets, this takes a number of mip levels,
    // which aux_ needs for the field.
    TextureDescriptor d;
    d.format = format;
    d.width = std::max(width, 1);
    d.height = std::max(height, 1);
    d.mipLevels = levels;
    d.usage = TextureUsage::shaderRead | TextureUsage::renderTarget;
    d.storage = gpu_->hasUnifiedMemory() ? StorageMode::shared : StorageMode::managed;
    d.label = label;
    std::shared_ptr<Texture> texture = gpu_->makeTexture(d);
    if (!texture) platform::fatal(std::string("Texture allocation failed: ") + label);
    return texture;
}

// A render pipeline that cannot be made is fatal, whereas the compute kernels in the constructor
// are optional and their absence only switches a path off.
std::shared_ptr<RenderPipeline> Baker::pipeline(const RenderPipelineDescriptor& descriptor) const {
    auto made = gpu_->makeRenderPipeline(descriptor);
    if (!made) platform::fatal("bake pipeline \"" + descriptor.effectiveLabel() + "\": " + made.error().message);
    return std::move(made).value();
}

Baker::Baker(std::shared_ptr<const GPU> gpu, BakeSettings settings, scene::Theme theme)
    : gpu_(std::move(gpu)), settings_(settings), leavesLiveZone_(leavesLiveZone(*gpu_)),
      camera_(scene::Camera::scene(static_cast<float>(settings.width) / static_cast<float>(settings.height), theme)),
      theme_(std::move(theme)) {
    // The initialisers above lean on the order in which the members are declared: leavesLiveZone_
    // reads gpu_, and camera_ must read the theme before it is moved into theme_.
    const GPU& g = *gpu_;
    const int w = settings_.width;
    const int h = settings_.height;
    queue_ = g.makeCommandQueue("bake");
    // Without a queue of its own the bake shares the context's (kept alive with the context).
    if (!queue_) queue_ = std::shared_ptr<CommandQueue>(gpu_, &g.queue());

    const TextureUsage readTarget = TextureUsage::shaderRead | TextureUsage::renderTarget;
    passColor_ = g.texture(PixelFormat::rgba16Float, w, h, readTarget, "bake.passColor");
    passAux_ = g.texture(PixelFormat::rgba16Float, w, h, readTarget, "bake.passAux");
    passDepth_ = g.texture(PixelFormat::depth32Float, w, h, TextureUsage::renderTarget, "bake.depth");
    accum_ = g.texture(PixelFormat::rgba16Float, w, h, readTarget, "bake.accum");
    plate_ = makePlate(g, w, h);
    aux_ = shared(PixelFormat::rgba16Float, halfUp(w), halfUp(h), levelsUpTo(halfUp(w), halfUp(h), 5), "plate.aux");
    if (theme_.isFirstSnow()) sunlight_ = makeSunlight(g, w, h);
    field_ = makeField(g, w, h);
    // BakeUniforms::make takes the texel size in slot 720 from the same function, so the maps and
    // the shaders' idea of them agree.
    const int shadowSize = BakeUniforms::shadowMapSize(settings_);
    for (int i = 0; i < 3; ++i) {
        shadowMaps_[static_cast<std::size_t>(i)] = g.texture(PixelFormat::depth16Unorm, shadowSize, shadowSize,
                                                             readTarget, "bake.shadow" + std::to_string(i));
    }
    lightMap_ = g.texture(PixelFormat::rg16Float, lightMapWidth, lightMapHeight, readTarget, "bake.lightMap");

    grid_ = grid(settings_);

    // Without the kernel the bake simply has no live blades.
    if (auto kernel = g.makeComputePipeline("liveBladeKernel")) liveKernel_ = std::move(kernel).value();

    skyPSO_ = pipeline(sceneStage("skyVS", "skyFS"));
    groundPSO_ = pipeline(sceneStage("groundVS", "groundFS"));
    bladePSO_ = pipeline(sceneStage("bladeVS", "bladeFS"));
    flowerPSO_ = pipeline(sceneStage("flowerVS", "flowerFS"));
    accumPSO_ = pipeline(quadStage("accumFS", "accumFS", {attachment(PixelFormat::rgba16Float, meanBlend())}));
    // This condition must stay the one under which sunlight_ is made: encodePass adds a second
    // target when sunlight_ exists, and the pipeline has to have as many attachments as the pass.
    if (theme_.isFirstSnow()) {
        accumAuxPSO_ = pipeline(quadStage("accumSnowFS", "accumSnowFS",
                                          {attachment(PixelFormat::rgba16Float, meanBlend()),
                                           attachment(PixelFormat::r16Float, meanBlend())}));
    } else {
        accumAuxPSO_ = pipeline(quadStage("accumAuxFS", "accumAuxFS", {attachment(PixelFormat::rgba16Float, meanBlend())}));
    }
    resolvePSO_ = pipeline(quadStage("resolve", "resolveFS", {attachment(PixelFormat::bgra8UnormSrgb)}));
    // Depth only, with no colour target and no fragment function. The descriptor is used again
    // below with another label and vertex function for the stored blades.
    RenderPipelineDescriptor shadow;
    shadow.label = "shadow";
    shadow.vertexFunction = "bladeShadowVS";
    shadow.depthFormat = PixelFormat::depth16Unorm;
    shadowPSO_ = pipeline(shadow);
    // Without the kernel or its stages the blades are shaped per vertex, as before.
    auto cull = g.makeComputePipeline("bladeCullKernel");
    auto kernel = g.makeComputePipeline("bladeKernel");
    auto shapes = g.makeComputePipeline("meadowShapesKernel");
    // All three kernels or none: storesBlades_ switches the ground, blades, flowers and shadows
    // together, so a partial set would leave one of them without its buffer.
    if (kernel && cull && shapes) {
        bladeKernel_ = std::move(kernel).value();
        cullKernel_ = std::move(cull).value();
        shapesKernel_ = std::move(shapes).value();
        storedGroundPSO_ = pipeline(sceneStage("storedGroundVS", "groundFS"));
        storedFlowerPSO_ = pipeline(sceneStage("storedFlowerVS", "flowerFS"));
        storedBladePSO_ = pipeline(sceneStage("storedBladeVS", "bladeFS"));
        shadow.label = "storedShadow";
        shadow.vertexFunction = "storedBladeShadowVS";
        storedShadowPSO_ = pipeline(shadow);
        storesBlades_ = true;
    }
    // What the machine's memory allows; a short plan shapes the blades per vertex and draws shorter runs.
    const BakerMemory::Plan plan = BakerMemory::planNow(settings_);
    // The plan can only switch the stored blades off; a machine without the kernels does not get
    // them however much memory it has.
    if (!plan.storesBlades) storesBlades_ = false;
    instancesPerRun_ = plan.instancesPerRun;
    RenderPipelineDescriptor lightMap;
    lightMap.label = "lightMap";
    lightMap.vertexFunction = "hillLightVS";
    lightMap.fragmentFunction = "hillLightFS";
    lightMap.colorAttachments = {attachment(PixelFormat::rg16Float)};
    lightMapPSO_ = pipeline(lightMap);

    if (const std::optional<TreeBox> box = treeBox(settings_, theme_)) {
        const std::shared_ptr<const BakeTree> tree = BakeTree::standard();
        // The layer is built in a local and moved into tree_ only when it is whole. Later code
        // tests tree_ alone and then uses its pipelines, buffers and textures without further
        // checks.
        TreeBake t;
        t.box = *box;
        t.resolvePSO = pipeline(quadStage("treeResolve", "treeResolveFS", {attachment(PixelFormat::bgra8UnormSrgb)}));
        t.sprays = recordBuffer(g, tree->sprays, "tree sprays");
        t.sprayCount = static_cast<int>(tree->sprays.size());
        t.lumps = recordBuffer(g, tree->lumps, "tree lumps");
        t.lumpCount = static_cast<int>(tree->lumps.size());
        if (t.sprays && t.lumps) {
            // The tree's targets are as large as its box, not the plate, so its vertices need the
            // remapping that encodePass puts into treeClipOffset.
            t.pass = g.texture(PixelFormat::rgba16Float, box->width, box->height, readTarget, "bake.treePass");
            t.depth = g.texture(PixelFormat::depth32Float, box->width, box->height, TextureUsage::renderTarget,
                                "bake.treeDepth");
            t.accum = g.texture(PixelFormat::rgba16Float, box->width, box->height, readTarget, "bake.treeAccum");
            t.picture = makeTreePicture(g, *box);
            t.needlePSO = pipeline(treeStage("needleVS", "needleFS"));
            t.lumpPSO = pipeline(treeStage("lumpVS", "lumpFS"));
            t.trunkPSO = pipeline(treeStage("trunkVS", "trunkFS"));
            tree_ = std::move(t);
        }
    }
}

// GL calls need a current context, so a baker destroyed where the context is not current leaves
// the bindings alone.
Baker::~Baker() {
    // The pass targets and shadow maps may still be bound; bound, GL would keep them after they are deleted.
    if (gpu_->context().isCurrent()) GPU::releaseBindings();
}

// Counts passes that have been encoded, which the GPU may not have finished yet. A setting of zero
// passes divides by 1 instead.
float Baker::progress() const {
    return static_cast<float>(passesDone_) / static_cast<float>(std::max(settings_.passes, 1));
}

// Each call makes a new buffer, so a block already encoded is not overwritten by the next pass.
// The command buffer retains it, because the caller's pointer goes away when its method returns. A
// failed allocation gives null, which the callers check.
std::shared_ptr<Buffer> Baker::block(const BakeUniforms& uniforms, CommandBuffer& commands) const {
    const auto* bytes = static_cast<const std::uint8_t*>(uniforms.bytes());
    std::shared_ptr<Buffer> buffer =
        gpu_->makeBuffer(std::span(bytes, BakeUniforms::byteSize), StorageMode::shared, "bake.uniforms");
    if (buffer) commands.retain(buffer);
    return buffer;
}

// ---- Encoding ----

std::unique_ptr<RenderEncoder> Baker::renderPass(CommandBuffer& commands, const RenderPassDescriptor& pass) {
    // A countdown for making a pass fail on purpose. At 2, two passes are encoded and the third
    // returns null; the counter is then -1 and later passes go through. A negative value means no
    // forced failure.
    if (passesUntilFailure_ >= 0 && passesUntilFailure_-- == 0) return nullptr;
    return commands.renderEncoder(pass);
}

// Encodes up to `passes` further passes, with the set-up before them and the resolve after the
// last when these are due. A step that fails ends the round, but what was encoded before it is
// still committed, and passesDone_ and shadowsReady_ let the next call go on from there. Null
// means that the bake is complete or that no command buffer was to be had.
std::shared_ptr<CommandBuffer> Baker::encode(int passes, Completion completion) {
    if (isComplete()) return nullptr;
    std::shared_ptr<CommandBuffer> commands = queue_->commandBuffer();
    if (!commands) return nullptr;
    if (completion) commands->addCompletedHandler(std::move(completion));
    // A command buffer the GPU fails leaves the means in an unknown state.
    commands->addCompletedHandler([this](CommandBuffer& done) {
        // The handler writes through `this`, so the baker has to outlive the command buffers that
        // it encodes.
        if (done.status() == CommandBuffer::Status::error) sound_ = false;
    });

    if (encodeSetUp(*commands)) {
        // With 64 passes in all and 60 done, a request for 8 encodes 4.
        const int n = std::min(passes, settings_.passes - passesDone_);
        for (int i = 0; i < n; ++i) {
            if (!encodePass(*commands, passesDone_)) break;
            ++passesDone_;
        }
        // resolved_ is set only if the resolve was encoded, and the test does not ask for a pass
        // in this round, so a round with no passes left can still draw the resolve.
        if (passesDone_ >= settings_.passes && !resolved_) resolved_ = encodeResolve(*commands);
        // No pass reads the shaped blades after the last one (GL keeps the buffer until the draws are done).
        if (passesDone_ >= settings_.passes) {
            storedBlades_.reset();
            groundPoints_.reset();
            storedFlowers_.reset();
            cullPlaces_.reset();
            cullGroups_.reset();
            listedBlades_.reset();
            for (auto& draw : bladeDraws_) draw.reset();
            GPU::releaseBindings();
        }
    }
    commands->commit();
    return commands;
}

// Draws what all passes share: the light map, the shaped blades, the three shadow maps and the
// live blades. shadowsReady_ is set only after the last cascade, so a failure on the way makes the
// next call start again from the light map, though blades already shaped are kept.
bool Baker::encodeSetUp(CommandBuffer& commands) {
    if (shadowsReady_) return true;
    const std::shared_ptr<Buffer> setUp =
        block(uniforms(settings_, theme_, camera_, std::nullopt, leavesLiveZone_), commands);
    if (!setUp) return false;

    RenderPassDescriptor lightPass;
    lightPass.label = "bake.lightMap";
    lightPass.colorAttachments = {target(lightMap_, LoadAction::dontCare)};
    std::unique_ptr<RenderEncoder> light = renderPass(commands, lightPass);
    if (!light) return false;
    light->setPipeline(*lightMapPSO_);
    light->setFragmentBuffer(setUp.get(), 0, 0);
    light->drawPrimitives(PrimitiveType::triangle, 0, 3);
    light->endEncoding();

    const int blades = grid_.bladeTheta * grid_.bladeRadial;
    // Every later pass and cascade reads the blades shaped here; a bake that cannot shape them shapes them per
    // vertex instead.
    if (storesBlades_ && !storedBlades_ && !encodeBladeShapes(commands, setUp)) storesBlades_ = false;
    for (int i = 0; i < 3; ++i) {
        const float cascade[4] = {static_cast<float>(i), 0, 0, 0};
        // View 0 is the camera of a pass, so the cascades are views 1 to 3. The cull has to come
        // right before its shadow draw, because the next view writes over the same list.
        if (storesBlades_ && !encodeBladeCull(commands, *setUp, 1 + i)) return false;
        RenderPassDescriptor shadowPass;
        shadowPass.label = "bake.shadow";
        shadowPass.depthAttachment = depthTarget(shadowMaps_[static_cast<std::size_t>(i)], StoreAction::store);
        std::unique_ptr<RenderEncoder> shadow = renderPass(commands, shadowPass);
        if (!shadow) return false;
        shadow->setPipeline(storesBlades_ ? *storedShadowPSO_ : *shadowPSO_);
        shadow->setDepthState(depthWrite_);
        // A blade is a single strip without a back, so both of its sides have to cast a shadow.
        shadow->setCullMode(CullMode::none);
        shadow->setDepthBias(0, 1.2f, 0.002f);
        shadow->setVertexBuffer(setUp.get(), 0, 0);
        shadow->setVertexBytes(cascade, sizeof cascade, 1);
        if (storesBlades_) {
            drawListedBlades(*shadow, *listedBlades_, *bladeDraws_[static_cast<std::size_t>(1 + i)], instancesPerRun_);
        } else {
            drawInRuns(*shadow, bladeVertices, blades, instancesPerRun_);
        }
        shadow->endEncoding();
    }
    shadowsReady_ = true;
    // This comes after the cascades because the kernel samples the finished shadow maps. Its
    // result is not checked: without live blades the set-up still counts as done.
    encodeLiveBlades(commands, setUp);
    return true;
}

bool Baker::encodeBladeShapes(CommandBuffer& commands, const std::shared_ptr<Buffer>& setUp) {
    const std::size_t count = static_cast<std::size_t>(grid_.bladeTheta) * static_cast<std::size_t>(grid_.bladeRadial);
    if (count == 0) return false;
    // A blade takes 64 bytes, four vec4, which drawListedBlades later hands on as four instance
    // attributes. The buffer stays in a local until everything else has worked.
    std::shared_ptr<Buffer> blades = gpu_->makeBuffer(count * 64, StorageMode::privateGpu, "bake.blades");
    if (!blades) return false;
    std::unique_ptr<ComputeEncoder> compute = commands.computeEncoder();
    if (!compute) return false;
    compute->setPipeline(*bladeKernel_);
    compute->setBuffer(setUp.get(), 0, 0);
    compute->setBuffer(blades.get(), 0, 1);
    // Groups of 64 blades, rounded up so that a last partial group is still run: 1000 blades need
    // 16 groups.
    compute->dispatchThreadgroups(static_cast<int>((count + 63) / 64));
    compute->endEncoding();

    // The ground's mesh points and the flowers, likewise.
    const std::size_t points = static_cast<std::size_t>(groundVertices / 2) * static_cast<std::size_t>(groundRows + 1);
    const std::size_t flowers =
        static_cast<std::size_t>(grid_.flowerTheta) * static_cast<std::size_t>(grid_.flowerRadial);
    groundPoints_ = gpu_->makeBuffer(points * 32, StorageMode::privateGpu, "bake.groundPoints");
    // Room for at least one flower, so that a grid without flowers does not ask for an empty
    // buffer.
    storedFlowers_ = gpu_->makeBuffer(std::max<std::size_t>(flowers, 1) * 48, StorageMode::privateGpu, "bake.flowers");
    if (!groundPoints_ || !storedFlowers_) return false;
    std::unique_ptr<ComputeEncoder> shapes = commands.computeEncoder();
    if (!shapes) return false;
    shapes->setPipeline(*shapesKernel_);
    shapes->setBuffer(setUp.get(), 0, 0);
    shapes->setBuffer(groundPoints_.get(), 0, 1);
    shapes->setBuffer(storedFlowers_.get(), 0, 2);
    // A single dispatch covers the ground points and the flowers together, which is why both
    // counts go into the rounding.
    shapes->dispatchThreadgroups(static_cast<int>((points + flowers + 63) / 64));
    shapes->endEncoding();

    // The cull works on groups of 256 blades and keeps four bytes for each blade and four for each
    // group. The list has room for every blade, since a view may see them all.
    const std::size_t groups = (count + 255) / 256;
    cullPlaces_ = gpu_->makeBuffer(count * 4, StorageMode::privateGpu, "bake.cullPlaces");
    cullGroups_ = gpu_->makeBuffer(groups * 4, StorageMode::privateGpu, "bake.cullGroups");
    // One list for all views: each view's cull and draw run before the next view's cull.
    listedBlades_ = gpu_->makeBuffer(count * 64, StorageMode::privateGpu, "bake.listedBlades");
    // Each view has its own 16 bytes of indirect draw arguments, four 32-bit words.
    for (std::size_t v = 0; v < bladeDraws_.size(); ++v) {
        bladeDraws_[v] = gpu_->makeBuffer(16, StorageMode::privateGpu, "bake.bladeDraw");
        if (!bladeDraws_[v]) return false;
    }
    if (!cullPlaces_ || !cullGroups_ || !listedBlades_) return false;
    // storedBlades_ is set last: encodeSetUp takes it as the sign that the shapes are there and
    // does not encode them again.
    storedBlades_ = std::move(blades);
    return true;
}

// Fills listedBlades_ with the blades listed for one view and writes that view's draw arguments
// into bladeDraws_. It needs the buffers that encodeBladeShapes made, and its result holds only
// until the next call. After a false return the list may be half made, so the callers give up
// their step without drawing.
bool Baker::encodeBladeCull(CommandBuffer& commands, const Buffer& block, int view) {
    const std::size_t count = static_cast<std::size_t>(grid_.bladeTheta) * static_cast<std::size_t>(grid_.bladeRadial);
    const int groups = static_cast<int>((count + 255) / 256);
    const auto v = static_cast<std::size_t>(view);
    // One encoder a step: each ends with the barrier the next step's reads need.
    for (int step = 0; step < 3; ++step) {
        std::unique_ptr<ComputeEncoder> compute = commands.computeEncoder();
        if (!compute) return false;
        const float which[4] = {static_cast<float>(step), static_cast<float>(view), 0, 0};
        compute->setPipeline(*cullKernel_);
        compute->setBuffer(&block, 0, 0);
        compute->setBuffer(storedBlades_.get(), 0, 1);
        compute->setBytes(which, sizeof which, 2);
        compute->setBuffer(cullPlaces_.get(), 0, 3);
        compute->setBuffer(cullGroups_.get(), 0, 4);
        compute->setBuffer(listedBlades_.get(), 0, 5);
        compute->setBuffer(bladeDraws_[v].get(), 0, 6);
        // Step 1 runs as one group alone, while steps 0 and 2 run one group for each 256 blades:
        // 2580 groups for a grid of 768 by 860.
        compute->dispatchThreadgroups(step == 1 ? 1 : groups);
        compute->endEncoding();
    }
    return true;
}

// Computes the blades that stay live instead of being left to the plate. With no zone, no kernel
// or no memory it returns quietly and leaves liveRaw_ empty, which meadow and encodeDraft read as
// no live blades.
void Baker::encodeLiveBlades(CommandBuffer& commands, const std::shared_ptr<Buffer>& setUp) {
    // The block is built again because the zone and the knee are read back from its slots; the
    // same arguments give the same values as in `setUp`.
    const BakeUniforms u0 = uniforms(settings_, theme_, camera_, std::nullopt, leavesLiveZone_);
    const scene::float4 zone = u0.slot(BakeUniforms::liveZoneOffset);
    if (!(zone.w > 0) || !liveKernel_) return;
    const float knee = u0.slot(BakeUniforms::kneeOffset).x;
    const BakeUniforms::RowRange rows = BakeUniforms::liveRows(zone, knee, grid_.bladeRadial);
    // One slot for each blade of the covered rows: rows [2, 197) of 768 columns make 149,760
    // slots.
    const int slots = (rows.end - rows.first) * grid_.bladeTheta;
    if (slots <= 0) return;
    // Shared storage, because the processor reads the records when it compacts them into
    // LiveBlades.
    std::shared_ptr<Buffer> raw =
        gpu_->makeBuffer(static_cast<std::size_t>(slots) * LiveBlades::stride, StorageMode::shared, "bake.liveRaw");
    if (!raw) return;
    std::unique_ptr<ComputeEncoder> compute = commands.computeEncoder();
    if (!compute) return;
    // The first slot, the slot count and the column count travel as floats, which hold whole
    // numbers exactly up to 16,777,216. The theme's four grading values follow; the resolve passes
    // the same four for the plate.
    const float range[8] = {static_cast<float>(rows.first * grid_.bladeTheta), static_cast<float>(slots),
                            static_cast<float>(grid_.bladeTheta), 0, theme_.exposure, theme_.saturation,
                            theme_.contrast, theme_.vignette};
    compute->setPipeline(*liveKernel_);
    compute->setBuffer(setUp.get(), 0, 0);
    compute->setBuffer(raw.get(), 0, 1);
    compute->setBytes(range, sizeof range, 2);
    for (int i = 0; i < 3; ++i) compute->setTexture(shadowMaps_[static_cast<std::size_t>(i)].get(), i);
    // The hills' light, so that live blades see as much sun and sky as the baked ones beside them.
    compute->setTexture(lightMap_.get(), 3);
    const int width = std::max(liveKernel_->threadExecutionWidth(), 1);
    compute->dispatchThreadgroups((slots + width - 1) / width);
    compute->endEncoding();
    // Set only now, so that a liveRaw_ that exists has had its kernel encoded; whether the GPU has
    // run it yet is a separate matter.
    liveRaw_ = std::move(raw);
    liveSlots_ = slots;
}

// Draws pass k into the pass targets and then blends them into the running means. False leaves the
// pass uncounted, so the next attempt uses the same k and hence the same lens point and weight.
bool Baker::encodePass(CommandBuffer& commands, int k) {
    const std::shared_ptr<Buffer> uk = block(uniforms(settings_, theme_, camera_, k, leavesLiveZone_), commands);
    if (!uk) return false;

    // The cull is repeated for every pass, since each block has its own lens offset and jitter,
    // and the shadow views have used the list before.
    if (storesBlades_ && !encodeBladeCull(commands, *uk, 0)) return false;
    RenderPassDescriptor scenePass;
    scenePass.label = "bake.pass";
    scenePass.colorAttachments = {target(passColor_, LoadAction::clear), target(passAux_, LoadAction::clear)};
    scenePass.depthAttachment = depthTarget(passDepth_, StoreAction::dontCare);
    std::unique_ptr<RenderEncoder> scene = renderPass(commands, scenePass);
    if (!scene) return false;
    scene->setVertexBuffer(uk.get(), 0, 0);
    scene->setFragmentBuffer(uk.get(), 0, 0);
    for (int i = 0; i < 3; ++i) scene->setFragmentTexture(shadowMaps_[static_cast<std::size_t>(i)].get(), i);
    scene->setFragmentTexture(lightMap_.get(), 3);
    scene->setCullMode(CullMode::none);
    // The sky goes first and without depth, so that whatever is drawn after it covers it.
    scene->setPipeline(*skyPSO_);
    scene->setDepthState(depthOff_);
    scene->drawPrimitives(PrimitiveType::triangle, 0, 3);
    if (storesBlades_) {
        scene->setPipeline(*storedGroundPSO_);
        scene->setVertexBuffer(groundPoints_.get(), 0, 1);
    } else {
        scene->setPipeline(*groundPSO_);
    }
    scene->setDepthState(depthWrite_);
    scene->drawPrimitives(PrimitiveType::triangleStrip, 0, groundVertices, groundRows);
    if (storesBlades_) {
        scene->setPipeline(*storedBladePSO_);
        drawListedBlades(*scene, *listedBlades_, *bladeDraws_[0], instancesPerRun_);
    } else {
        scene->setPipeline(*bladePSO_);
        drawInRuns(*scene, bladeVertices, grid_.bladeTheta * grid_.bladeRadial, instancesPerRun_);
    }
    if (storesBlades_) {
        scene->setPipeline(*storedFlowerPSO_);
        // Vertex buffer 1 held the ground points until here; the blades in between came in as
        // instance attributes and left it alone.
        scene->setVertexBuffer(storedFlowers_.get(), 0, 1);
    } else {
        scene->setPipeline(*flowerPSO_);
    }
    drawInRuns(*scene, flowerVertices, grid_.flowerTheta * grid_.flowerRadial, instancesPerRun_);
    scene->endEncoding();

    std::shared_ptr<Buffer> treeBlock;
    if (tree_) {
        // The tree needs a block of its own, equal to the pass's except for treeClipOffset, so it
        // shares the pass's lens point and jitter.
        BakeUniforms remapped = uniforms(settings_, theme_, camera_, k, leavesLiveZone_);
        const float w = static_cast<float>(settings_.width);
        const float h = static_cast<float>(settings_.height);
        const TreeBox& b = tree_->box;
        const float bw = static_cast<float>(b.width);
        const float bh = static_cast<float>(b.height);
        // Scale and shift from the plate's clip space to the box's. With w = 1000 and a box 200
        // wide at x = 400, the scale is 5 and the shift 0: the box's left edge at -0.2 goes to -1
        // and its right edge at 0.2 to 1. The vertical shift differs in sign because pixel rows
        // count downwards.
        remapped.setSlot(BakeUniforms::treeClipOffset,
                         {w / bw, (w - 2 * static_cast<float>(b.x)) / bw - 1, h / bh,
                          2 * static_cast<float>(b.y) / bh + 1 - h / bh});
        treeBlock = block(remapped, commands);
        RenderPassDescriptor treePass;
        treePass.label = "bake.tree";
        treePass.colorAttachments = {target(tree_->pass, LoadAction::clear)};
        treePass.depthAttachment = depthTarget(tree_->depth, StoreAction::dontCare);
        std::unique_ptr<RenderEncoder> t = treeBlock ? renderPass(commands, treePass) : nullptr;
        if (t) {
            t->setVertexBuffer(treeBlock.get(), 0, 0);
            t->setFragmentBuffer(treeBlock.get(), 0, 0);
            t->setCullMode(CullMode::none);
            t->setDepthState(depthWrite_);
            t->setPipeline(*tree_->trunkPSO);
            t->drawPrimitives(PrimitiveType::triangle, 0, trunkVertices);
            t->setPipeline(*tree_->lumpPSO);
            t->setVertexBuffer(tree_->lumps.get(), 0, 1);
            t->drawPrimitives(PrimitiveType::triangle, 0, lumpVertices, tree_->lumpCount);
            t->setPipeline(*tree_->needlePSO);
            t->setVertexBuffer(tree_->sprays.get(), 0, 1);
            t->drawPrimitives(PrimitiveType::triangleStrip, 0, 4, tree_->sprayCount);
            t->endEncoding();
        } else {
            // The tree would blend in last pass's picture: the tree layer is no longer a true mean.
            sound_ = false;
        }
    }

    // From here on the pass reaches the means. A blend that cannot be encoded leaves the pass uncounted; when an
    // earlier blend of it went in, the means are uneven for good and the bake must not be kept.
    const float weight = 1.0f / static_cast<float>(k + 1);
    // The first pass clears the mean and is drawn with weight 1; later ones must load it, as the
    // blend needs the old value.
    const LoadAction load = k == 0 ? LoadAction::clear : LoadAction::load;
    int blended = 0;
    // Draws one source over the targets with the pass's weight as blend alpha. `blended` tells a
    // failure before the first blend, after which the pass can simply be repeated, from one after
    // it.
    auto blend = [&](std::vector<RenderPassColorAttachment> targets, const RenderPipeline& pso, const Texture& source) {
        RenderPassDescriptor pass;
        pass.label = "bake.accumulate";
        pass.colorAttachments = std::move(targets);
        std::unique_ptr<RenderEncoder> e = renderPass(commands, pass);
        if (!e) {
            if (blended > 0) sound_ = false;
            return false;
        }
        e->setPipeline(pso);
        e->setBlendColor(0, 0, 0, weight);
        e->setFragmentTexture(&source, 0);
        e->drawPrimitives(PrimitiveType::triangle, 0, 3);
        e->endEncoding();
        ++blended;
        return true;
    };
    if (!blend({target(accum_, load)}, *accumPSO_, *passColor_)) return false;
    std::vector<RenderPassColorAttachment> auxTargets = {target(aux_, load)};
    if (sunlight_) auxTargets.push_back(target(sunlight_, load));
    if (!blend(std::move(auxTargets), *accumAuxPSO_, *passAux_)) return false;
    if (tree_ && !blend({target(tree_->accum, load)}, *accumPSO_, *tree_->pass)) return false;
    return true;
}

bool Baker::encodeResolve(CommandBuffer& commands) {
    return encodeResolve(commands, plate_, field_, tree_ ? tree_->picture : nullptr, settings_.passes);
}

// Resolves the passes so far into new textures with a command buffer of its own, while the bake
// goes on from its means. There is no draft before the first pass or after the last stage of the
// bake, nor when any part of it cannot be encoded.
std::optional<Baker::Draft> Baker::encodeDraft() {
    if (passesDone_ < 1 || isComplete()) return std::nullopt;
    std::shared_ptr<CommandBuffer> commands = queue_->commandBuffer();
    if (!commands) return std::nullopt;
    Draft draft;
    draft.commands = commands;
    Meadow& m = draft.meadow;
    m.draft = true;
    m.holdsLiveZone = !leavesLiveZone_;
    m.plate = makePlate(*gpu_, settings_.width, settings_.height);
    m.field = makeField(*gpu_, settings_.width, settings_.height);
    std::shared_ptr<Texture> treePicture = tree_ ? makeTreePicture(*gpu_, tree_->box) : nullptr;
    bool drawn = encodeResolve(*commands, m.plate, m.field, treePicture, passesDone_);
    if (drawn && sunlight_) {
        // The direct light is a mean that every later pass moves on: the draft keeps its own copy.
        m.sunlight = makeSunlight(*gpu_, settings_.width, settings_.height);
        std::unique_ptr<BlitEncoder> blit = commands->blitEncoder();
        if (blit) {
            blit->copy(*sunlight_, 0, 0, 0, sunlight_->width(), sunlight_->height(), *m.sunlight, 0, 0, 0);
            if (!gpu_->hasUnifiedMemory()) blit->synchronize(*m.sunlight);
            blit->endEncoding();
        }
        drawn = blit != nullptr;
    }
    // The commit comes before the test, so a draft that fails partway still submits what it had
    // encoded; only the returned value is dropped.
    commands->commit();
    if (!drawn) return std::nullopt;
    if (liveRaw_) {
        const auto* raw = static_cast<const std::uint8_t*>(liveRaw_->contents());
        m.blades = LiveBlades::make(*gpu_,
                                    LiveBlades::compact(std::span(raw, static_cast<std::size_t>(liveSlots_) *
                                                                           LiveBlades::stride),
                                                        static_cast<std::size_t>(liveSlots_)),
                                    settings_, theme_);
    }
    if (tree_) m.tree = TreeLayer{treePicture, tree_->box};
    return draft;
}

// Grades the means into the given plate, field and tree picture, which are the baker's own at the
// end and new ones for a draft. `passes` is the number of passes in the means. When tree_ is set,
// treePicture may not be null.
bool Baker::encodeResolve(CommandBuffer& commands, const std::shared_ptr<Texture>& plate,
                          const std::shared_ptr<Texture>& field, const std::shared_ptr<Texture>& treePicture,
                          int passes) {
    const float w = static_cast<float>(settings_.width);
    const float h = static_cast<float>(settings_.height);
    const scene::float2 g = scene::normalize(camera_.forward.xz());
    const float c = 0.5f * w * camera_.apertureRadius / camera_.tanHalfFovX;
    const float christmas = theme_.kind == scene::Theme::Kind::christmas ? 0.022f : 0.0f;
    // Five four-float vectors, the last padded with zeros. The term with the square root shrinks
    // as the passes add up: 1.2 for a draft of 4 passes, 0.3 for 64.
    const float resolveBlock[20] = {theme_.exposure, theme_.saturation, theme_.contrast, theme_.vignette,
                                    w, h, 1 / w, 1 / h,
                                    camera_.position.x, camera_.position.z, g.x, g.y,
                                    c, 1 / camera_.focusDistance,
                                    2.4f / std::sqrt(static_cast<float>(std::max(passes, 1))), christmas,
                                    camera_.farApertureScale(), 0, 0, 0};

    RenderPassDescriptor platePass;
    platePass.label = "bake.resolve";
    platePass.colorAttachments = {target(plate, LoadAction::dontCare)};
    std::unique_ptr<RenderEncoder> resolve = renderPass(commands, platePass);
    if (!resolve) return false;
    resolve->setPipeline(*resolvePSO_);
    resolve->setFragmentTexture(accum_.get(), 0);
    resolve->setFragmentTexture(aux_.get(), 1);
    resolve->setFragmentBytes(resolveBlock, sizeof resolveBlock, 0);
    resolve->drawPrimitives(PrimitiveType::triangle, 0, 3);
    resolve->endEncoding();

    if (tree_) {
        const TreeBox& b = tree_->box;
        // The box as fractions of the plate, followed by the plate's own grading values, so that
        // the tree picture and the plate match where they meet.
        const float treeBlock[8] = {static_cast<float>(b.x) / w, static_cast<float>(b.y) / h,
                                    static_cast<float>(b.width) / w, static_cast<float>(b.height) / h,
                                    theme_.exposure, theme_.saturation, theme_.contrast, theme_.vignette};
        RenderPassDescriptor picturePass;
        picturePass.label = "bake.treeResolve";
        picturePass.colorAttachments = {target(treePicture, LoadAction::dontCare)};
        std::unique_ptr<RenderEncoder> t = renderPass(commands, picturePass);
        if (!t) return false;
        t->setPipeline(*tree_->resolvePSO);
        t->setFragmentTexture(tree_->accum.get(), 0);
        t->setFragmentBytes(treeBlock, sizeof treeBlock, 0);
        t->drawPrimitives(PrimitiveType::triangle, 0, 3);
        t->endEncoding();
    }

    std::unique_ptr<BlitEncoder> blit = commands.blitEncoder();
    if (!blit) return false;
    // The passes blend into level 0 only, so the smaller levels are out of date until they are
    // rebuilt here, at each draft and at the end.
    blit->generateMipmaps(*aux_);
    // Levels 2, 3 and 4 of aux_ become levels 0, 1 and 2 of the field. For small plates the loop
    // stops as soon as either texture runs out of levels.
    for (int j = 0; j < field->mipLevels() && j + 2 < aux_->mipLevels(); ++j) {
        blit->copy(*aux_, j + 2, 0, 0, field->widthAt(j), field->heightAt(j), *field, j, 0, 0);
    }
    if (!gpu_->hasUnifiedMemory()) {
        blit->synchronize(*plate);
        blit->synchronize(*field);
        // This brings the baker's own sunlight_ up to date; a draft synchronises its copy by
        // itself.
        if (sunlight_) blit->synchronize(*sunlight_);
        if (treePicture) blit->synchronize(*treePicture);
    }
    blit->endEncoding();
    return true;
}

// The one decision on live blades: it goes into every block as liveZone and comes out reversed as
// holdsLiveZone, so the plate and its compositor agree on who draws the near grass.
bool Baker::leavesLiveZone(const GPU& gpu) { return BakeUniforms::bakesLiveBlades && gpu.hasUnifiedMemory(); }

// Hands out the baker's own textures without copying them, so they hold the finished picture only
// once the resolve has run. The live blades are compacted anew on each call.
Meadow Baker::meadow() const {
    Meadow m;
    m.holdsLiveZone = !leavesLiveZone_;
    m.plate = plate_;
    m.field = field_;
    m.sunlight = sunlight_;
    if (liveRaw_) {
        const auto* raw = static_cast<const std::uint8_t*>(liveRaw_->contents());
        LiveBlades::Bytes records =
            LiveBlades::compact(std::span(raw, static_cast<std::size_t>(liveSlots_) * LiveBlades::stride),
                                static_cast<std::size_t>(liveSlots_));
        m.blades = LiveBlades::make(*gpu_, std::move(records), settings_, theme_);
    }
    if (tree_) m.tree = TreeLayer{tree_->picture, tree_->box};
    return m;
}

} // namespace fernlow::render
