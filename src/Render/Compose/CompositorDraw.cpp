/*
 * Encodes one frame of the meadow scene into a command buffer, from the scene's records to the
 * finished target texture. The draw call fills a set of per-frame buffers, compares a retained
 * target with its last frame to find the parts to redraw, and encodes the helper work first: grid
 * tiles, cloud pictures, breeze, press map and dog portrait. The main pass then reads those
 * results and lays the scene down from back to front, and a visit adds a last pass that reads the
 * scene as a texture. The order matters, because the uniforms must be complete before they are
 * copied and a pass must end before another samples its output. What was done is noted in
 * lastFrame_ along the way, while the tiles, held shadows and press keys survive from frame to
 * frame.
 */
#include "Render/Compose/Compositor.h"

#include "Render/Gpu/BlitEncoder.h"
#include "Render/Bake/CloudSheetPainter.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Compose/FieldBreeze.h"
#include "Render/Gpu/ComputeEncoder.h"
#include "Render/Gpu/RenderEncoder.h"
#include "Render/Compose/SheepPresses.h"

#include "Frame/GpuRecords.h"
#include "Platform/Fatal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

namespace fernlow::render {

namespace {

using frame::float4;

// A pass that redraws the whole of one map (the breeze, the press map): nothing of its old contents is kept.
std::unique_ptr<RenderEncoder> wholeTargetPass(CommandBuffer& commands, const std::shared_ptr<Texture>& map,
                                               const char* label) {
    RenderPassDescriptor pass;
    RenderPassColorAttachment colour;
    colour.texture = map;
    // The old pixels are undefined with this load action, so the caller has to cover the entire
    // map. The returned encoder can be null, and both callers test for that before drawing.
    colour.load = LoadAction::dontCare;
    colour.store = StoreAction::store;
    pass.colorAttachments = {colour};
    pass.label = label;
    return commands.renderEncoder(pass);
}

constexpr int inkWidth = 1536;
constexpr int inkHeight = 768;
// Upper limit on the entries read from each of the three press arrays in the uniforms, so it must
// not exceed their length.
constexpr int pressEntries = 24;
// Four bands of four vertices, joined by two (sheepBandsVS).
constexpr int sheepStripVertices = 4 * 4 + 3 * 2;

// Copies the first records of an array into a frame buffer, up to what the buffer holds; gives the count copied.
template <typename Record>
int upload(const std::vector<Record>& records, Buffer& buffer, int capacity) {
    // Records past the capacity are dropped without notice: 70 records into a buffer for 64 give
    // 64. Later draws must therefore use the returned count and not the vector's size.
    const int count = std::min(static_cast<int>(records.size()), capacity);
    if (count > 0) std::memcpy(buffer.contents(), records.data(), sizeof(Record) * static_cast<std::size_t>(count));
    return count;
}

// The upper bound is itself a valid result, because these values are ends of half-open ranges.
// With an upper of 5, 7 becomes 5 and -2 becomes 0. Raising a negative upper to 0 keeps the bounds
// in the order std::clamp requires.
int clampedIndex(int value, int upper) { return std::clamp(value, 0, std::max(upper, 0)); }

// The integer part of a float that the scene promises to be finite and in range; anything else counts as 0.
int wholePart(float value) {
    if (!std::isfinite(value)) return 0;
    // Converting a float outside the range of int is undefined, so the clamp has to come before
    // the cast. The cast cuts towards zero: 2.9 gives 2 and -0.5 gives 0.
    return static_cast<int>(std::clamp(value, -1.0e9f, 1.0e9f));
}

float4 toFloat4(scene::float4 v) { return {v.x, v.y, v.z, v.w}; }

// The plate grid's stages for this frame's uniforms, decided as plateFS decides per pixel: no cloud shadow falls
// without shadows and strength. With shadows the grid is cut in two (the shadow stage where one may reach, the plate
// alone elsewhere), unless the shadows' values are not finite: the shader may read those otherwise than the
// processor, so the whole grid keeps the stage that decides per pixel.
struct GridStages {
    // The stage for a grid drawn in one piece, and also for the shaded tiles of a grid drawn in
    // parts. When cut is set, tiles no shadow reaches may take plateGridTexel instead.
    const RenderPipeline* whole = nullptr;
    bool cut = false;
};

GridStages plateGridFor(const Compositor::Pipelines& pipes, const frame::FrameUniforms& u) {
    const float count = u.counts.x;
    const float strength = u.shadowTint.w;
    if (!std::isfinite(count) || !std::isfinite(strength)) return {pipes.plateGrid.get(), false};
    // The inner clamp makes the cast defined for huge values, and the outer one keeps the loop
    // within eight shadow entries. A count of 3.7 gives 3, 12 gives 8 and -2 gives 0.
    const int shadows = std::clamp(static_cast<int>(std::clamp(count, -16.0f, 16.0f)), 0, 8);
    if (shadows == 0 || strength <= 0) return {pipes.plateGridTexel.get(), false};
    for (int i = 0; i < shadows; ++i) {
        const frame::float4& c = u.cloudShadow[i];
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) {
            return {pipes.plateGrid.get(), false};
        }
    }
    return {pipes.plateGrid.get(), Compositor::cutsShadowTiles};
}

} // namespace

// Fills tiles_ with two vectors per tile for all rows of the field, and does so again only when
// the field texture changes. The tiles do not depend on the frame's uniforms, which is why one
// buffer can serve many frames.
void Compositor::workOutTiles(const std::shared_ptr<Texture>& field, int across, CommandBuffer& commandBuffer) {
    // Two pointers of which neither is ordered before the other share one owner. The weak pointer
    // keeps that owner's record alive, so a new texture that happens to get the old one's address
    // is not mistaken for it.
    const bool same = tiles_ && !tilesField_.expired() && !tilesField_.owner_before(field) &&
                      !field.owner_before(tilesField_);
    if (same) return;
    // Dropped before anything can fail, so that an early return leaves no tiles of another field
    // behind. With tiles_ empty, the next frame tries again.
    tiles_.reset();
    tilesField_.reset();
    const int rows = field->height() + 1;
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(across);
    std::shared_ptr<Buffer> tiles = gpu_->makeBuffer(count * 2 * sizeof(float4), StorageMode::privateGpu, "plate.tiles");
    if (!tiles) return;
    std::unique_ptr<ComputeEncoder> compute = commandBuffer.computeEncoder();
    if (!compute) return;
    const float shape[4] = {static_cast<float>(across), static_cast<float>(rows), static_cast<float>(tileColumns), 0};
    compute->setPipeline(*tilesKernel_);
    compute->setTexture(field.get(), 0);
    compute->setBuffer(tiles.get(), 0, 0);
    compute->setBytes(shape, sizeof shape, 1);
    // Rounds up to whole groups of 64 tiles: 130 tiles give 193 / 64 = 3 groups, where plain
    // division would leave the last two out.
    compute->dispatchThreadgroups(static_cast<int>((count + 63) / 64));
    compute->endEncodingForDraws();
    // Kept only once the work is encoded. The field is remembered weakly, so the tiles do not
    // prolong the life of a texture the scene has let go.
    tiles_ = std::move(tiles);
    tilesField_ = field;
    lastFrame_.tilesWorkedOut = true;
}

// Has the graphics processor sort this frame's grid tiles into two indirect draws, one with the
// shadow stage and one with the plate alone. On false nothing was sorted and the caller draws the
// grid in whole rows. The buffers belong to the frame's set, so frames that use different sets do
// not overwrite each other's order.
bool Compositor::sortTiles(BufferSet& set, int across, int gridRows, CommandBuffer& commandBuffer) {
    if (!tiles_ || gridRows <= 0) return false;
    const std::size_t count = static_cast<std::size_t>(gridRows) * static_cast<std::size_t>(across);
    // Room for two lists that could each take all the tiles. With 10 rows of 7 tiles a list has 70
    // places, and the second draw is given 70 as its offset. The buffer grows when needed and is
    // otherwise reused.
    const std::size_t orderBytes = 2 * count * sizeof(float4);
    if (!set.tileOrder || set.tileOrder->length() < orderBytes) {
        set.tileOrder = gpu_->makeBuffer(orderBytes, StorageMode::privateGpu, "frame.tileOrder");
    }
    if (!set.tileDraws) set.tileDraws = gpu_->makeBuffer(8 * sizeof(std::uint32_t), StorageMode::shared, "frame.tileDraws");
    if (!set.tileOrder || !set.tileDraws) return false;
    // A triangle strip of n columns needs two vertices at each of its n + 1 edges, so 16 columns
    // would take 34.
    const std::uint32_t vertices = 2 * (tileColumns + 1);
    // Two indirect draw records of four numbers: vertices, instances, first vertex, first
    // instance. The instance counts are put back to 0 for each frame, since the set's buffer still
    // holds the counts of its previous use.
    const std::uint32_t draws[8] = {vertices, 0, 0, 0, vertices, 0, 0, 0};
    std::memcpy(set.tileDraws->contents(), draws, sizeof draws);
    std::unique_ptr<ComputeEncoder> compute = commandBuffer.computeEncoder();
    if (!compute) return false;
    const float shape[4] = {static_cast<float>(across), static_cast<float>(gridRows), static_cast<float>(tileColumns),
                            static_cast<float>(count)};
    compute->setPipeline(*tilesKernel_);
    compute->setBuffer(tiles_.get(), 0, 0);
    compute->setBytes(shape, sizeof shape, 1);
    compute->setBuffer(set.uniforms.get(), 0, 2);
    compute->setBuffer(set.tileOrder.get(), 0, 3);
    compute->setBuffer(set.tileDraws.get(), 0, 4);
    compute->dispatchThreadgroups(static_cast<int>((count + 63) / 64));
    compute->endEncodingForDraws();
    return true;
}

// Lets the cloud shadows move only when the breeze clock steps. While the clock and the shadow
// count stay the same, the frame's own shadows are replaced by the held ones, so that the plate
// under them need not count as changed. It must run before the uniforms are copied to the buffer
// and compared for damage.
void Compositor::holdShadows(frame::FrameUniforms& u) {
    const float clock = FieldBreeze::clock(u.time.x);
    // A count that is not a number is unequal even to itself, so such a frame takes the path below
    // and keeps its own shadows.
    const bool held = FieldBreeze::rate > 0 && heldShadows_ && heldShadows_->clock == clock &&
                      heldShadows_->count == u.counts.x;
    if (held) {
        std::copy(heldShadows_->shadows.begin(), heldShadows_->shadows.end(), std::begin(u.cloudShadow));
        return;
    }
    HeldShadows now{clock, u.counts.x, {}};
    std::copy(std::begin(u.cloudShadow), std::end(u.cloudShadow), now.shadows.begin());
    heldShadows_ = now;
}

// Made on first use, so a compositor that never meets a dog never builds the portrait. The draw
// before the main pass and the bind inside it must reach the same object, which the cached pointer
// ensures.
ColliePortrait& Compositor::portrait() {
    if (!portrait_) portrait_ = std::make_unique<ColliePortrait>(gpu_, bundle_);
    return *portrait_;
}

// Takes the frame by value because it fills in and replaces uniform lanes on its own copy. The
// destination, plate and field are required, and their absence is fatal. Other missing resources
// mostly cost a feature: no samples means a flat frame, no background means no visit pass.
void Compositor::draw(frame::FrameData frame, const Meadow& meadow, const std::shared_ptr<Texture>& into,
                      CommandBuffer& commandBuffer) {
    if (!into) platform::fatal("a frame needs a texture to draw into");
    if (!meadow.plate || !meadow.field) platform::fatal("a frame needs a plate set with its plate and field");
    const GPU& gpu = *gpu_;
    // The list of draws is carried around the reset and emptied, which lets its allocated memory
    // serve again while the rest of the record starts fresh.
    std::vector<DrawCall> draws = std::move(lastFrame_.draws);
    draws.clear();
    lastFrame_ = FrameRecord{};
    lastFrame_.draws = std::move(draws);

    lastFrame_.bufferSet = static_cast<int>(frameIndex_ % bufferSetCount);
    BufferSet& set = acquireBufferSet();
    const LiveBlades* blades = meadow.blades.get();
    // A wish at this point: it can still be withdrawn below when the multisampled textures cannot
    // be made. Nothing may choose pipelines by it before then.
    bool deep = drawsLiveBlades && !sparesBlades && deep_.has_value() && blades != nullptr;

    // A frame without ink gives the mask up, and the visit pass then binds the noise texture in
    // its place.
    if (frame.ink.empty()) inkMask.reset();

    if (frame.visit) {
        if (!visitBackground || visitBackground->width() != into->width() ||
            visitBackground->height() != into->height()) {
            TextureDescriptor descriptor;
            descriptor.format = pixelFormat_;
            descriptor.width = into->width();
            descriptor.height = into->height();
            // The full chain is needed because the smaller levels are generated from the drawn
            // scene before the visit pass reads it.
            descriptor.mipLevels = TextureDescriptor::fullMipCount(into->width(), into->height());
            descriptor.usage = TextureUsage::shaderRead | TextureUsage::renderTarget;
            descriptor.storage = StorageMode::privateGpu;
            // Without it the frame is drawn straight into the destination and the glass is left out.
            visitBackground = gpu.makeTexture(descriptor);
        }
    } else {
        visitBackground.reset();
    }
    // The scene is drawn here. It has the size of the destination in either case, so sizes taken
    // from one hold for the other.
    const std::shared_ptr<Texture>& target = visitBackground ? visitBackground : into;

    if (deep && (!deepColor || deepColor->width() != target->width() || deepColor->height() != target->height())) {
        auto samples = [&](PixelFormat format, const char* label) {
            TextureDescriptor descriptor;
            descriptor.type = TextureType::texture2DMultisample;
            descriptor.format = format;
            descriptor.width = target->width();
            descriptor.height = target->height();
            descriptor.sampleCount = 4;
            descriptor.usage = TextureUsage::renderTarget;
            // Memoryless samples exist only while the pass runs, so nothing can be loaded from an
            // earlier frame. This is why a deep frame is always composed whole and resolved into
            // the target at the end.
            descriptor.storage = StorageMode::memoryless;
            descriptor.label = label;
            return gpu.makeTexture(descriptor);
        };
        deepColor = samples(pixelFormat_, "frame.samples");
        deepDepth = samples(PixelFormat::depth32Float, "frame.depth");
    }
    // Multisampled pipelines cannot draw into a pass that lost its samples; such a frame takes the flat path.
    if (deep && (!deepColor || !deepDepth)) deep = false;
    // Linked before any pass is encoded, so that no program is made while an encoder holds the bindings.
    prepare(deep ? *deep_ : flat_, deep, Uses::of(frame, meadow));
    const Pipelines& pipes = deep ? *deep_ : flat_;
    lastFrame_.deep = deep;
    lastFrame_.target = target.get();

    RenderPassDescriptor mainPass;
    mainPass.label = "frame";
    {
        RenderPassColorAttachment colour;
        colour.load = LoadAction::dontCare;
        if (deep) {
            colour.texture = deepColor;
            colour.resolveTexture = target;
            colour.store = StoreAction::multisampleResolve;
            RenderPassDepthAttachment depth;
            depth.texture = deepDepth;
            depth.load = LoadAction::clear;
            depth.clearDepth = 1;
            depth.store = StoreAction::dontCare;
            mainPass.depthAttachment = depth;
        } else {
            colour.texture = target;
            colour.store = StoreAction::store;
            // A region leaves the pixels outside its scissor untouched, so they must be loaded or
            // they would become undefined.
            if (region_) colour.load = LoadAction::load;
        }
        mainPass.colorAttachments = {colour};
    }

    // The uniforms, with the lanes only the compositor knows.
    frame::FrameUniforms& u = frame.uniforms;
    const int fieldRows = meadow.field->height();
    // The share of the field's rows taken by the sky: 200 rows with a share of 0.25 give 50. The
    // clamp keeps the sky within the field, and a share that is not finite gives no sky rows.
    const int skyRows = std::clamp(wholePart(static_cast<float>(fieldRows) * u.counts.y), 0, fieldRows);
    u.counts.z = static_cast<float>(skyRows);
    u.counts.w = static_cast<float>(fieldRows);
    if (deep) {
        u.live = toFloat4(blades->zone());
        // The frame's own value for underBlades wins over the compositor's setting. In a flat
        // frame this block is skipped and these lanes stay as the caller sent them.
        u.liveLook = {blades->apex().x, blades->apex().y, frame.underBlades.value_or(underBlades), 1.0f};
        // These sines and cosines are the same for the entire frame, so they are worked out once
        // here.
        u.flutter = {std::sin(3 * u.time.z), std::cos(3 * u.time.z), std::sin(4 * u.time.w), std::cos(4 * u.time.w)};
        u.sway = {std::sin(2 * u.time.z), std::cos(2 * u.time.z), 0, 0};
        u.breeze = toFloat4(blades->ground());
        // The same limit as the upload of the sheep below, so that a sheep too many to be drawn
        // does not press the grass either.
        const std::size_t drawnSheep =
            std::min(frame.sheep.size(), static_cast<std::size_t>(frame::FrameCapacity::sheep));
        SheepPresses::add(u, std::span(frame.sheep).first(drawnSheep), *blades);
    }
    if (into.get() == retained_ && retained_) holdShadows(u);
    // The last point at which a change to u reaches the shaders through this buffer. The live
    // lanes, the presses and the held shadows must all be in place by now.
    std::memcpy(set.uniforms->contents(), &u, sizeof u);

    const int puffCount = upload(frame.puffs, *set.puffs, frame::FrameCapacity::puffs);
    const int cloudCount = upload(frame.clouds, *set.clouds, frame::FrameCapacity::clouds);
    const int sheepCount = upload(frame.sheep, *set.sheep, frame::FrameCapacity::sheep);
    const int glowCount = upload(frame.glows, *set.glows, frame::FrameCapacity::glows);
    const int spriteCount = upload(frame.sprites, *set.sprites, frame::FrameCapacity::sprites);
    (void)puffCount;

    // What changed on the retained target since its last frame: the frame is composed only there.
    const bool hasDog = frame.dog.size() >= static_cast<std::size_t>(ColliePortrait::minPoseVectors);
    // Without a value the frame is composed whole. An empty list is something else: the target is
    // loaded and nothing is drawn on it.
    std::optional<std::vector<FrameDamage::Rect>> parts;
    if (into.get() == retained_ && retained_) {
        FrameDamage::Frame seen;
        seen.target = into.get();
        seen.width = into->width();
        seen.height = into->height();
        seen.plate = meadow.plate;
        seen.field = meadow.field;
        seen.sunlight = meadow.sunlight;
        if (region_) seen.region = FrameDamage::Rect{region_->x, region_->y, region_->width, region_->height};
        // These frames cannot be patched: deep samples do not outlast their pass, a visit draws
        // the scene into another texture, and the dog has no box in this record.
        seen.whole = !drawsDamage || deep || visitBackground != nullptr || hasDog;
        seen.plateKey = {u.viewport.x, u.viewport.y, u.viewport.z, u.viewport.w, u.counts.y, u.counts.z,
                         u.counts.w, u.sunScreen.w};
        std::copy(std::begin(u.cloudShadow), std::end(u.cloudShadow), seen.shadows.begin());
        // Counts as plateGridFor does, except that a count that is not finite stands for all eight
        // shadows, so that a change in any of them is seen.
        seen.shadowCount =
            std::isfinite(u.counts.x) ? std::clamp(static_cast<int>(std::clamp(u.counts.x, -16.0f, 16.0f)), 0, 8) : 8;
        seen.shadowTint = u.shadowTint;
        // The same block is handed to the grid's vertex stage below. Comparing anything else could
        // miss a movement of the grid.
        const std::array<float, 4> block = FieldBreeze::block(u, meadow, deep);
        seen.breeze = {block[0], block[1], block[2], block[3], u.wind.x, u.wind.y};
        seen.skyRows = skyRows;
        seen.boxes.reserve(static_cast<std::size_t>(cloudCount + sheepCount + glowCount + spriteCount + 1));
        // A record without a box has no known reach, so it makes the entire frame count as
        // changed.
        auto add = [&](std::optional<FrameDamage::Box> box) {
            if (box) seen.boxes.push_back(*box);
            else seen.whole = true;
        };
        for (int i = 0; i < cloudCount; ++i) add(FrameDamage::of(frame.clouds[static_cast<std::size_t>(i)]));
        // Copies the records that will be drawn and keeps a box for each at the same index. A
        // record without a box still gets an empty one, as skipping it would shift all later boxes
        // onto the wrong records.
        auto records = [&](const auto& all, int count, auto& kept, std::vector<FrameDamage::Box>& boxes) {
            kept.assign(all.begin(), all.begin() + count);
            boxes.reserve(static_cast<std::size_t>(count));
            for (const auto& record : kept) {
                const std::optional<FrameDamage::Box> box = FrameDamage::of(record);
                boxes.push_back(box.value_or(FrameDamage::Box{}));
                seen.whole = seen.whole || !box;
            }
        };
        records(frame.sheep, sheepCount, seen.sheep, seen.sheepBoxes);
        records(frame.glows, glowCount, seen.glows, seen.glowBoxes);
        seen.sheepLight = {u.bounce, u.lightCool, u.lightWarm, u.sunRay, u.sunScreen};
        // The drawing order is part of the picture: the same records in another order can cover
        // each other differently, so the stack and the layer limits are compared as well.
        seen.stack = frame.stack;
        seen.layers = {frame.frontCloudStart, frame.skyGlows, frame.fieldGlows, frame.skySprites, frame.groundSprites,
                       frame.dogIndex};
        for (int i = 0; i < spriteCount; ++i) add(FrameDamage::of(frame.sprites[static_cast<std::size_t>(i)]));
        if (frame.tree && meadow.tree) {
            // Scales the tree's box from plate pixels to target pixels: a plate 2000 wide on a
            // target 1000 wide gives 0.5, so an x of 300 becomes 150. The tree's draw uses the
            // same formula, and the two must stay alike or the damage would miss part of the tree.
            const float s = static_cast<float>(into->width()) / static_cast<float>(meadow.plate->width());
            const TreeBox& box = meadow.tree->box;
            add(FrameDamage::ofTree({s * static_cast<float>(box.x), s * static_cast<float>(box.y),
                                     s * static_cast<float>(box.width), s * static_cast<float>(box.height)},
                                    frame.tree->bend));
        }
        parts = damage_.next(std::move(seen), meadow.field);
    }
    lastFrame_.parts = parts;
    // Only the changed parts are drawn over, so the rest of the picture has to be brought in from
    // the target.
    if (parts) mainPass.colorAttachments[0].load = LoadAction::load;

    // The plate grid's tiles, sorted before any pass of the frame so that sorting waits on nothing drawn.
    const GridStages grid = plateGridFor(pipes, u);
    // The grid's rows run from skyRows to fieldRows with both ends included, hence the one extra.
    // With 200 field rows and 50 of sky there are 151.
    const int gridRows = fieldRows - skyRows + 1;
    // Enough tiles for width + 1 columns, rounded up. For a field 300 wide and 16 columns to a
    // tile, 316 / 16 gives 19 tiles, which hold 304 columns.
    const int across = (meadow.field->width() + tileColumns) / tileColumns;
    workOutTiles(meadow.field, across, commandBuffer);
    // A frame in parts picks each part's stages from the tiles the shadows reach, worked out on the processor.
    const bool cutGrid = grid.cut && !parts && sortTiles(set, across, gridRows, commandBuffer);
    lastFrame_.gridCut = cutGrid;

    // Cloud pictures: only the back clouds with keys are pictured.
    const int backClouds = std::min(cloudCount, std::max(frame.frontCloudStart, 0));
    // Stays false when the pictures cannot be used, and all the back clouds are then drawn
    // directly.
    bool pictures = false;
    {
        CloudSheetPainter painter(gpu, commandBuffer,
                                  {cloudCachePSO_.get(), noise_.get(), set.uniforms.get(), set.clouds.get(),
                                   set.puffs.get()});
        // Painting the pictures is most of what a frame limited to a strip costs, and a third of a desktop frame
        // at the few frames a second a software renderer's budget allows: frames limited to a region or into the
        // retained target paint them less often. The clouds churn so slowly that two sheets seconds apart differ
        // by little.
        const bool sparing = region_ || (retained_ && into.get() == retained_);
        // Taking the larger age means that sparing can only lengthen the time between paintings,
        // whatever the two settings are.
        const float age = sparing ? std::max(cloudPictureAge, regionCloudPictureAge) : cloudPictureAge;
        pictures = cloudPictures.refresh(frame, backClouds, painter, {keepsCloudPictures, age});
    }
    lastFrame_.picturesUsed = pictures;

    // Only the live blades read the breeze and press maps, so a flat frame leaves both alone.
    if (deep) {
        if (std::unique_ptr<RenderEncoder> encoder = wholeTargetPass(commandBuffer, breeze_, "breeze")) {
            encoder->setPipeline(*breezePSO_);
            encoder->setFragmentBuffer(set.uniforms.get(), 0, 0);
            encoder->setFragmentTexture(noise_.get(), 0);
            encoder->drawPrimitives(PrimitiveType::triangle, 0, 3);
            encoder->endEncoding();
            lastFrame_.breezeDrawn = true;
        }

        const int presses = std::min(wholePart(u.pressCount.x), pressEntries);
        // Once nothing presses any more the map is drawn empty once, so that grass a sheep or a file left stands up.
        if (presses > 0 || !pressDrawn.empty()) {
            std::vector<float4> keys;
            keys.reserve(1 + 3 * static_cast<std::size_t>(presses));
            // The key holds what the press map is compared by: one breeze vector and three vectors
            // for each press, so two presses make 7. With no presses only the breeze vector is
            // left, and the emptied map is not drawn again until that vector changes or something
            // presses.
            keys.push_back(u.breeze);
            keys.insert(keys.end(), u.press, u.press + presses);
            keys.insert(keys.end(), u.pressLook, u.pressLook + presses);
            keys.insert(keys.end(), u.pressLean, u.pressLean + presses);
            if (keys != pressDrawn) {
                pressDrawn = std::move(keys);
                if (std::unique_ptr<RenderEncoder> encoder = wholeTargetPass(commandBuffer, pressMap_, "press")) {
                    encoder->setPipeline(*pressPSO_);
                    encoder->setFragmentBuffer(set.uniforms.get(), 0, 0);
                    encoder->drawPrimitives(PrimitiveType::triangle, 0, 3);
                    encoder->endEncoding();
                    lastFrame_.pressDrawn = true;
                }
            }
        }
    }

    // A pose shorter than the portrait reads is no dog at all, rather than reads past its end.
    if (hasDog) portrait().draw(frame.dog, *set.uniforms, commandBuffer);

    // Opened after the helper passes have ended, because it samples what they wrote: the breeze,
    // the press map, the cloud pictures and the portrait.
    std::unique_ptr<RenderEncoder> encoder = commandBuffer.renderEncoder(mainPass);
    if (!encoder) {
        // The target missed this frame: the next one cannot build on it.
        if (into.get() == retained_) damage_.forget();
        // The set was acquired at the top, so this early way out has to finish it just as the
        // normal end does.
        finishBufferSet(set);
        return;
    }
    lastFrame_.mainPass = true;
    RenderEncoder& e = *encoder;
    // The rest of the frame is encoded by the recipes below; they share the open encoder.
    const RenderPipeline* bound = nullptr;
    // Skips binding a pipeline that is already bound. Pipelines in this pass have to be changed
    // through here, since one set directly on the encoder would leave bound out of date, and both
    // the skipping and the recorded draws rely on it.
    auto use = [&](const RenderPipeline& pipeline) {
        if (bound != &pipeline) e.setPipeline(pipeline);
        bound = &pipeline;
    };
    auto record = [&](int vertices, int instances, int first) {
        lastFrame_.draws.push_back({bound, vertices, instances, first});
    };
    // Draws count instances from index first, each a strip of the given number of vertices. An
    // empty or negative count draws and records nothing, so callers may pass ranges that turn out
    // empty.
    auto strips = [&](int vertices, int first, int count) {
        if (count <= 0) return;
        e.drawPrimitives(PrimitiveType::triangleStrip, 0, vertices, count, first);
        record(vertices, count, first);
    };

    // Prepared once, outside the recipe below, because that recipe runs again for each damaged
    // part.
    const std::vector<CloudPictureCache::Run> runs =
        pictures ? cloudPictures.prepareBlits(frame, backClouds) : std::vector<CloudPictureCache::Run>{};
    // Without a sunlight texture the plate itself fills the slot.
    const Texture* sunlight = meadow.sunlight ? meadow.sunlight.get() : meadow.plate.get();
    // The whole frame, or the part of it under the scissor: the plate grid then draws only its tiles there.
    auto composeScene = [&](const FrameDamage::Rect* part) {
        // Bound anew for each part, since the sprites, clouds and sheep of the part before have
        // put other textures into these slots.
        e.setVertexBuffer(set.uniforms.get(), 0, 0);
        e.setFragmentBuffer(set.uniforms.get(), 0, 0);
        e.setDepthState(depthOff_);
        e.setFragmentTexture(meadow.plate.get(), 0);
        e.setFragmentTexture(sunlight, 2);
        e.setVertexTexture(noise_.get(), 1);
        e.setFragmentTexture(noise_.get(), 1);

        // With no sky rows the grid covers the plate alone and the sky's quad is left out.
        if (skyRows >= 1) {
            use(*pipes.plateSky);
            strips(4, 0, 1);
        }
        e.setVertexTexture(meadow.field.get(), 0);
        const std::array<float, 4> breezeBlock = FieldBreeze::block(u, meadow, deep);
        e.setVertexBytes(breezeBlock.data(), sizeof breezeBlock, 3);
        if (cutGrid) {
            // The third lane is 1 here, where slot 2 holds the sorted order, and 0 below, where it
            // holds the tiles themselves. The fourth is the place at which a draw's list begins.
            float cut[4] = {static_cast<float>(across), static_cast<float>(tileColumns), 1, 0};
            e.setVertexBuffer(set.tileOrder.get(), 0, 2);
            use(*pipes.plateGrid);
            e.setVertexBytes(cut, sizeof cut, 1);
            e.drawPrimitivesIndirect(PrimitiveType::triangleStrip, *set.tileDraws, 0);
            // An instance count of -1 notes that the number is decided on the graphics processor
            // and not known here.
            record(2 * (tileColumns + 1), -1, 0);
            // The second list starts after a full grid's worth of places, which matches the size
            // sortTiles gives the order buffer.
            cut[3] = static_cast<float>(gridRows * across);
            use(*pipes.plateGridTexel);
            e.setVertexBytes(cut, sizeof cut, 1);
            // Steps over the first record of four numbers, 16 bytes, to reach the second draw.
            e.drawPrimitivesIndirect(PrimitiveType::triangleStrip, *set.tileDraws, 4 * sizeof(std::uint32_t));
            record(2 * (tileColumns + 1), -1, 0);
        } else if (part) {
            // The tiles of the rows and columns that reach the part, a run of them per grid row.
            const float fw = static_cast<float>(meadow.field->width()), fh = static_cast<float>(fieldRows);
            const float tw = static_cast<float>(into->width()), th = static_cast<float>(into->height());
            const float top = static_cast<float>(part->y), bottom = static_cast<float>(part->y + part->height);
            const float left = static_cast<float>(part->x), right = static_cast<float>(part->x + part->width);
            // Turns target pixels into field rows, with half a row and one more row of margin on
            // both sides. With 200 field rows on a target 800 high, a part from y 400 to 440 gives
            // floor(99.5) - 1 = 98 and ceil(110.5) + 1 = 112. The sky rows are never included.
            const int firstRow = std::max(skyRows, static_cast<int>(std::floor(top * fh / th - 0.5f)) - 1);
            const int lastRow = std::min(fieldRows, static_cast<int>(std::ceil(bottom * fh / th + 0.5f)) + 1);
            // The same for columns, counted in tiles. With a field 300 wide, a target 1200 wide
            // and 16 columns to a tile, a part from x 400 to 480 gives 6 - 1 = 5 and 7 + 1 = 8, so
            // tiles 5 to 8 are drawn.
            const int firstTile = std::max(0, static_cast<int>(std::floor((left * fw / tw + 0.5f) / tileColumns)) - 1);
            const int lastTile =
                std::min(across - 1, static_cast<int>(std::floor((right * fw / tw + 0.5f) / tileColumns)) + 1);
            const float tiled[4] = {static_cast<float>(across), static_cast<float>(tileColumns), 0, 0};
            e.setVertexBuffer(tiles_.get(), 0, 2);
            // Unless it is known where the shadows reach, the part keeps a single stage for all
            // its tiles.
            const bool split = grid.cut && damage_.knowsShadows();
            for (int row = firstRow; row <= lastRow; ++row) {
                // Runs of tiles alike: the shadow stage where a shadow may reach, the plate alone elsewhere.
                for (int tile = firstTile; tile <= lastTile;) {
                    const bool shaded = !split || damage_.shadowReaches(row, tile);
                    int end = tile + 1;
                    while (end <= lastTile && split && damage_.shadowReaches(row, end) == shaded) ++end;
                    use(split && !shaded ? *pipes.plateGridTexel : *grid.whole);
                    e.setVertexBytes(tiled, sizeof tiled, 1);
                    // Tiles are numbered from the first row below the sky. With 50 sky rows and 19
                    // tiles across, row 98 and tile 5 give 48 * 19 + 5 = 917.
                    strips(2 * (tileColumns + 1), (row - skyRows) * across + tile, end - tile);
                    tile = end;
                }
            }
        } else {
            // Each row in one piece.
            const float whole[4] = {1, static_cast<float>(meadow.field->width() + 1), 0, 0};
            e.setVertexBuffer(tiles_.get(), 0, 2);
            use(*grid.whole);
            e.setVertexBytes(whole, sizeof whole, 1);
            // Each row counts as one tile of width + 1 columns, which takes 2 * (width + 2)
            // vertices: 604 for a field 300 wide. The instances are the rows.
            strips(2 * (meadow.field->width() + 2), 0, gridRows);
        }

        // Like the other recipes below, takes a half-open range: lo is drawn and hi is not.
        auto glowDraw = [&](int lo, int hi) {
            if (hi <= lo) return;
            use(*pipes.glow);
            e.setVertexBuffer(set.glows.get(), 0, 1);
            e.setFragmentBuffer(set.glows.get(), 0, 1);
            strips(4, lo, hi - lo);
    };
    const Texture* lodgePicture = u.sunRay.w > 1.5f ? lodge().get() : nullptr;
    auto spriteDraw = [&](int lo, int hi) {
        if (hi <= lo) return;
        use(*pipes.sprite);
        e.setVertexBuffer(set.sprites.get(), 0, 1);
        e.setFragmentBuffer(set.sprites.get(), 0, 1);
        // The grid has the plate in slot 0 and the noise in slot 1, and sprites want them the
        // other way round. A recipe that follows cannot count on the grid's bindings and sets its
        // own.
        e.setFragmentTexture(noise_.get(), 0);
        e.setFragmentTexture(meadow.plate.get(), 1);
        // The noise stands in when no lodge picture is wanted, so that the slot does not keep a
        // texture from an earlier draw.
        e.setFragmentTexture(lodgePicture ? lodgePicture : noise_.get(), 2);
        strips(4, lo, hi - lo);
    };
    auto cloudDraw = [&](int lo, int hi) {
        if (hi <= lo) return;
        use(*pipes.cloud);
        e.setVertexBuffer(set.clouds.get(), 0, 1);
        e.setFragmentBuffer(set.clouds.get(), 0, 1);
        e.setFragmentBuffer(set.puffs.get(), 0, 2);
        e.setFragmentTexture(noise_.get(), 0);
        strips(4, lo, hi - lo);
    };
    const Texture* fleece = locks().get();
    auto sheepDraw = [&](int lo, int hi) {
        if (hi <= lo) return;
        use(*pipes.sheep);
        e.setVertexBuffer(set.sheep.get(), 0, 1);
        e.setFragmentBuffer(set.sheep.get(), 0, 1);
        e.setFragmentTexture(noise_.get(), 0);
        e.setFragmentTexture(fleece, 3);
        // The sheep's quad in bands, each drawn only where the sheep can reach (sheepBandsVS).
        strips(sheepStripVertices, lo, hi - lo);
    };
    auto dogDraw = [&] {
        use(*pipes.collie);
        // The vertex stage gets exactly six vectors, filled up with zeros if the pose is shorter,
        // while the fragment stage gets the entire pose.
        const std::size_t vertexVectors = std::min<std::size_t>(frame.dog.size(), 6);
        std::vector<float4> head(frame.dog.begin(), frame.dog.begin() + static_cast<std::ptrdiff_t>(vertexVectors));
        head.resize(6);
        e.setVertexBytes(head.data(), sizeof(float4) * head.size(), 1);
        e.setFragmentBytes(frame.dog.data(), sizeof(float4) * frame.dog.size(), 1);
        e.setFragmentTexture(noise_.get(), 0);
        portrait().bind(e);
        strips(4, 0, 1);
    };
    // Draws a range of sheep and puts the dog between them at its index. For sheep 0 to 5 and a
    // dog index of 2, sheep 0 and 1 come first, then the dog, then sheep 2 to 4. An index past the
    // last sheep puts the dog after them all.
    auto sheepItem = [&](int lo, int hi) {
        const int d = std::min(frame.dogIndex, sheepCount);
        if (hasDog && lo <= d && d <= hi) {
            sheepDraw(std::max(lo, 0), d);
            dogDraw();
            sheepDraw(std::max(d, 0), std::min(hi, sheepCount));
        } else {
            sheepDraw(clampedIndex(lo, sheepCount), clampedIndex(hi, sheepCount));
        }
    };

    // The glows lie in one array in three stretches: sky, field and the rest. With 3 sky glows, 4
    // field glows and 10 in all, records 0 to 2 are drawn here, 3 to 6 after the blades and 7 to 9
    // at the very end.
    const int skyGlowEnd = std::min(std::max(frame.skyGlows, 0), glowCount);
    glowDraw(0, skyGlowEnd);
    spriteDraw(0, std::min(std::max(frame.skySprites, 0), spriteCount));

    int nextCloud = 0;
    if (pictures) {
        const std::span<const CloudPictureCache::Blit> blits = cloudPictures.blits();
        for (const CloudPictureCache::Run& run : runs) {
            // Clouds without a picture that come before this run are drawn directly, which keeps
            // the clouds in their order. With 6 back clouds and a run of 3 from cloud 2, clouds 0
            // and 1 are drawn, then pictures for 2 to 4, then cloud 5 after the loop.
            cloudDraw(nextCloud, run.cloud);
            use(*pipes.cloudBlit);
            e.setVertexBytes(blits.data(), blits.size_bytes(), 1);
            e.setFragmentTexture(cloudPictures.earlier().texture->texture.get(), 0);
            e.setFragmentTexture(cloudPictures.later().texture->texture.get(), 1);
            // A run has two positions: first counts in the list of blits, cloud counts in the
            // frame's clouds.
            strips(4, run.first, run.count);
            nextCloud = run.cloud + run.count;
        }
    }
    cloudDraw(nextCloud, backClouds);

    // Counted from the first sprite record again, not from where the sky sprites ended.
    spriteDraw(0, std::min(std::max(frame.groundSprites, 0), spriteCount));

    if (deep) {
        use(*pipes.blades);
        e.setDepthState(depthBlades_);
        e.setCullMode(CullMode::none);
        e.setVertexBuffer(&blades->buffer(), 0, 1);
        // Takes over the vertex slots that held the field and the noise for the grid. A deep frame
        // composes the scene once, so no later grid draw needs them back.
        e.setVertexTexture(breeze_.get(), 0);
        e.setVertexTexture(pressMap_.get(), 1);
        const scene::float4x4& m = blades->viewProj();
        const scene::float4 ground = blades->ground();
        for (const LiveBlades::Run& run : blades->runs()) {
            // Laid out for the vertex stage as 16 floats of matrix, 4 of ground and 4 for the run.
            // The last two ground lanes are passed as reciprocals, so a 4 arrives as 0.25, and
            // they must not be zero.
            float block[24];
            std::memcpy(block, &m, sizeof(float) * 16);
            block[16] = ground.x;
            block[17] = ground.y;
            block[18] = 1 / ground.z;
            block[19] = 1 / ground.w;
            block[20] = static_cast<float>(run.segments);
            block[21] = run.widen;
            block[22] = 0;
            block[23] = 0;
            e.setVertexBytes(block, sizeof block, 2);
            // Two vertices for each segment and a single one to close the blade: 3 segments take 7
            // vertices.
            strips(2 * run.segments + 1, run.first, run.count);
        }
        e.setDepthState(depthSheep_);
    }

    glowDraw(skyGlowEnd, std::min(std::max(frame.skyGlows, 0) + std::max(frame.fieldGlows, 0), glowCount));

    // Without a stack all the sheep are drawn in one go, with the dog among them. With a stack,
    // sheep and dog appear only through its sheep items.
    if (frame.stack.empty()) {
        sheepItem(0, sheepCount);
    }
    // Items are drawn in the order given, so a later one covers an earlier one where depth does
    // not decide otherwise.
    for (const frame::StackItem& item : frame.stack) {
        switch (item.kind) {
        case frame::StackItem::Kind::tree:
            if (frame.tree && meadow.tree && meadow.tree->texture) {
                const float s = static_cast<float>(into->width()) / static_cast<float>(meadow.plate->width());
                const TreeBox& box = meadow.tree->box;
                // Works on a copy, whose rectangle is replaced by the tree's box in target pixels.
                frame::TreeDraw tree = *frame.tree;
                tree.rect = {s * static_cast<float>(box.x), s * static_cast<float>(box.y),
                             s * static_cast<float>(box.width), s * static_cast<float>(box.height)};
                use(*pipes.tree);
                e.setVertexBytes(&tree, sizeof tree, 1);
                e.setFragmentBytes(&tree, sizeof tree, 1);
                e.setFragmentTexture(meadow.tree->texture.get(), 0);
                strips(50, 0, 1);
            }
            break;
        case frame::StackItem::Kind::sprites:
            spriteDraw(clampedIndex(item.lower, spriteCount), clampedIndex(item.upper, spriteCount));
            break;
        case frame::StackItem::Kind::sheep:
            sheepItem(item.lower, item.upper);
            break;
        }
    }

    // Front clouds lie over the scene whatever the blades left in the depth buffer.
    e.setDepthState(depthOff_);
    if (std::max(frame.frontCloudStart, 0) < cloudCount) cloudDraw(backClouds, cloudCount);

    const int g = std::max(frame.skyGlows, 0) + std::max(frame.fieldGlows, 0);
    if (g < glowCount) {
        e.setDepthState(deep ? depthSheep_ : depthOff_);
        glowDraw(g, glowCount);
    }
    };
    if (parts) {
        // The recipe runs in full for each part and the scissor throws away what falls outside.
        // Draws are therefore encoded, and recorded, once per part.
        for (const FrameDamage::Rect& part : *parts) {
            e.setScissor(part.x, part.y, part.width, part.height);
            composeScene(&part);
        }
    } else {
        // A deep pass starts without earlier pixels and resolves over the entire target, so a
        // scissor would leave undefined samples to be resolved outside the region.
        if (region_ && !deep) e.setScissor(region_->x, region_->y, region_->width, region_->height);
        composeScene(nullptr);
    }
    // The pass must be closed before its target can be read by the mipmap and visit passes.
    e.endEncoding();
    encoder.reset();

    if (visitBackground) {
        // There is a background only while the frame has a visit, as the start of the call
        // releases it otherwise, so the visit can be read here without a test.
        const frame::VisitUniforms& visit = *frame.visit;
        if (!frame.ink.empty()) {
            // The mask has a fixed size of its own and outlives changes of the target's size. It
            // is kept for as long as frames bring ink.
            if (!inkMask) {
                TextureDescriptor descriptor;
                descriptor.format = PixelFormat::r8Unorm;
                descriptor.width = inkWidth;
                descriptor.height = inkHeight;
                descriptor.usage = TextureUsage::shaderRead | TextureUsage::renderTarget;
                descriptor.storage = StorageMode::privateGpu;
                inkMask = gpu.makeTexture(descriptor);
            }
            const std::span<const std::uint8_t> inkBytes(reinterpret_cast<const std::uint8_t*>(frame.ink.data()),
                                                         sizeof(float4) * frame.ink.size());
            std::shared_ptr<Buffer> ink = gpu.makeBuffer(inkBytes, StorageMode::shared, "ink");
            if (inkMask && ink) {
                // The buffer is local to this block while the commands that read it run later, so
                // the command buffer has to hold on to it.
                commandBuffer.retain(ink);
                RenderPassDescriptor pass;
                RenderPassColorAttachment mask;
                mask.texture = inkMask;
                // The mask is cleared and drawn again from all of the frame's ink, so nothing
                // builds up from one frame to the next.
                mask.load = LoadAction::clear;
                mask.clearColor = {0, 0, 0, 0};
                mask.store = StoreAction::store;
                pass.colorAttachments = {mask};
                pass.label = "ink";
                if (std::unique_ptr<RenderEncoder> inkEncoder = commandBuffer.renderEncoder(pass)) {
                    inkEncoder->setPipeline(*inkPipeline_);
                    inkEncoder->setVertexBuffer(ink.get(), 0, 0);
                    const float pen = visit.pen.z;
                    inkEncoder->setVertexBytes(&pen, sizeof pen, 1);
                    // One quad of four vertices for each ink vector.
                    inkEncoder->drawPrimitives(PrimitiveType::triangleStrip, 0, 4,
                                               static_cast<int>(frame.ink.size()));
                    inkEncoder->endEncoding();
                    lastFrame_.inkDrawn = true;
                }
            }
        }
        if (std::unique_ptr<BlitEncoder> blit = commandBuffer.blitEncoder()) {
            // Comes after the main pass and before the visit pass: the smaller levels are made
            // from the finished scene and must be there when it is sampled.
            blit->generateMipmaps(*visitBackground);
            blit->endEncoding();
        }
        RenderPassDescriptor pass;
        RenderPassColorAttachment colour;
        colour.texture = into;
        // With a region, the pixels outside the scissor have to survive. Without one the triangle
        // below replaces the entire destination.
        colour.load = region_ ? LoadAction::load : LoadAction::dontCare;
        colour.store = StoreAction::store;
        pass.colorAttachments = {colour};
        pass.label = "visit";
        if (std::unique_ptr<RenderEncoder> visitEncoder = commandBuffer.renderEncoder(pass)) {
            if (region_) visitEncoder->setScissor(region_->x, region_->y, region_->width, region_->height);
            visitEncoder->setPipeline(*visitPipeline_);
            visitEncoder->setFragmentBuffer(set.uniforms.get(), 0, 0);
            visitEncoder->setFragmentBytes(&visit, sizeof visit, 1);
            // The drops are bound only when there are exactly as many as the shader's array
            // expects. Otherwise the uniforms fill slot 2, so that it is not left empty, and
            // inkDropsBound stays false.
            if (frame.inkDrops && frame.inkDrops->size() == static_cast<std::size_t>(frame::FrameData::inkDropCount)) {
                visitEncoder->setFragmentBytes(frame.inkDrops->data(), sizeof(float4) * frame.inkDrops->size(), 2);
                lastFrame_.inkDropsBound = true;
            } else {
                visitEncoder->setFragmentBuffer(set.uniforms.get(), 0, 2);
            }
            visitEncoder->setFragmentTexture(visitBackground.get(), 0);
            visitEncoder->setFragmentTexture(noise_.get(), 1);
            visitEncoder->setFragmentTexture(inkMask ? inkMask.get() : noise_.get(), 2);
            visitEncoder->drawPrimitives(PrimitiveType::triangle, 0, 3);
            visitEncoder->endEncoding();
            lastFrame_.visitDrawn = true;
        }
    }
    // Closes what acquireBufferSet opened, after the last pass that reads from the set has been
    // encoded.
    finishBufferSet(set);
}

} // namespace fernlow::render
