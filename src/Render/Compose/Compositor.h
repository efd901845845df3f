#pragma once

#include "Render/Bake/CloudPictureCache.h"
#include "Render/Compose/ColliePortrait.h"
#include "Render/Compose/FrameDamage.h"
#include "Render/Gpu/DepthState.h"
#include "Render/Gpu/Fence.h"
#include "Render/Gpu/GPU.h"
#include "Render/Bake/Meadow.h"
#include "Render/Gpu/RenderPipeline.h"
#include "Render/Gpu/ResourceBundle.h"
#include "Render/Gpu/Texture.h"

#include "Frame/FrameCapacity.h"
#include "Frame/FrameData.h"
#include "Frame/Vectors.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace fernlow::render {

// The per-frame renderer of one host (a desktop screen, the main window's stage, the welcome meadow): it composes
// the baked plate set of the meadow and one frame's data into a drawable texture. This part is what it builds once
// and owns: every pipeline, the rotating per-frame buffers, the depth states, the value noise, the fleece curls,
// the lodge picture and the breeze and press maps. Main thread only.
class Compositor {
public:
    // Sprite capacity of one frame; the scenes cap their sprites with it.
    static constexpr int maxSprites = frame::FrameCapacity::sprites;
    // Allows the multisampled path with live grass blades.
    static inline bool drawsLiveBlades = true;
    // The third lane of liveLook on the multisampled path when a frame gives none of its own.
    static inline float underBlades = 0.72f;
    static inline bool keepsCloudPictures = true;
    // Seconds between the two cloud-picture sheets, and at least regionCloudPictureAge for frames limited to a region
    // or composed into the retained target (a desktop).
    static inline float cloudPictureAge = 0.25f;
    static constexpr float regionCloudPictureAge = 2.0f;
    // Set by the wallpaper controller when the live blades must be spared; forces the single-sample path.
    static inline bool sparesBlades = false;
    // Draws a shadowed frame's plate grid in two, the shadow stage only over the tiles a cloud shadow may reach and
    // the plate alone over the rest; off, the whole grid takes the shadow stage (the same picture, to compare).
    static inline bool cutsShadowTiles = true;
    // Grid columns in one tile of the plate grid (a tile is one field row high).
    static constexpr int tileColumns = 8;

    struct Pipelines {
        std::shared_ptr<RenderPipeline> plateSky;
        std::shared_ptr<RenderPipeline> plateGrid;
        // The plate grid of a frame without cloud shadows, and the tiles no shadow reaches: the plate alone. A software renderer runs both sides
        // of a shader's branches and has a fast path for a stage that only copies a texture; it draws what
        // plateGrid would.
        std::shared_ptr<RenderPipeline> plateGridTexel;
        std::shared_ptr<RenderPipeline> cloud;
        std::shared_ptr<RenderPipeline> cloudBlit;
        std::shared_ptr<RenderPipeline> sheep;
        // Null until a frame or prepare() asks for them (see Uses).
        std::shared_ptr<RenderPipeline> collie;
        std::shared_ptr<RenderPipeline> glow;
        std::shared_ptr<RenderPipeline> tree;
        std::shared_ptr<RenderPipeline> sprite;
        // Only in the multisampled set.
        std::shared_ptr<RenderPipeline> blades;
    };

    // One frame's records. The GPU reads a set while the frames after it are written into the other two; the
    // fence marks the end of the frame that last used the set, and the set is not written again before the GPU
    // has passed it.
    struct BufferSet {
        std::shared_ptr<Buffer> uniforms;
        std::shared_ptr<Buffer> puffs;
        std::shared_ptr<Buffer> clouds;
        std::shared_ptr<Buffer> sheep;
        std::shared_ptr<Buffer> glows;
        std::shared_ptr<Buffer> sprites;
        // The plate grid's tiles sorted by the shadows that reach them, and the two grid draws' arguments.
        std::shared_ptr<Buffer> tileOrder;
        std::shared_ptr<Buffer> tileDraws;
        Fence inFlight;
    };

    static constexpr int bufferSetCount = 3;
    static constexpr int noiseSize = 256;
    static constexpr int fleeceSize = 512;
    static constexpr std::size_t fleeceBytes = std::size_t(fleeceSize) * fleeceSize * 4;

    // The stages only some scenes draw. Each is made on the first frame that draws it, or ahead by prepare(): a
    // software renderer keeps a few megabytes of its own for every linked program, and a pasture that never shows a
    // tree, a glow, the dog or a visit at the glass would hold theirs for nothing.
    struct Uses {
        bool tree = false;
        bool glows = false;
        bool sprites = false;
        bool dog = false;
        // The visit at the glass and its ink.
        bool visit = false;

        static Uses all() { return {true, true, true, true, true}; }
        // What drawing this frame over this plate set takes.
        static Uses of(const frame::FrameData& frame, const Meadow& meadow);
        friend bool operator==(const Uses&, const Uses&) = default;
    };
    // Makes what `uses` names and is not made yet, for every pipeline set the compositor has. A failure stops the
    // program, as in the constructor.
    void prepare(Uses uses);

    // Builds everything below but the occasional stages, in order; every failure stops the program (see the .cpp).
    Compositor(std::shared_ptr<const GPU> gpu, PixelFormat pixelFormat, ResourceBundle bundle = ResourceBundle::main());
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // The 256 x 256 value noise, the same bytes for every compositor and for the portrait studio.
    static std::shared_ptr<Texture> makeNoise(const GPU& gpu);
    // The fleece curls from "Fleece.rgba", or the given noise when the resource is missing or unusable.
    static std::shared_ptr<Texture> makeLocks(const GPU& gpu, std::shared_ptr<Texture> noise,
                                              const ResourceBundle& bundle = ResourceBundle::main());

    // Encodes one frame into the command buffer: the frame's records uploaded, the cloud pictures refreshed, the
    // breeze and press maps, the baked plate with the clouds, live blades, glows, sprites, sheep and tree over it,
    // then the visit pass when a sheep is at the glass. Every pixel of `into` (in pixelFormat) is written. It only
    // encodes: the caller presents and commits.
    void draw(frame::FrameData frame, const Meadow& meadow, const std::shared_ptr<Texture>& into,
              CommandBuffer& commandBuffer);

    // What the last draw encoded, in order: enough to check its passes and draw counts without reading pixels.
    struct DrawCall {
        const RenderPipeline* pipeline = nullptr;
        int vertices = 0;
        // -1 for a draw whose instance count the GPU works out.
        int instances = 0;
        int firstInstance = 0;
    };
    struct FrameRecord {
        bool deep = false;
        bool picturesUsed = false;
        bool breezeDrawn = false;
        bool pressDrawn = false;
        bool mainPass = false;
        bool inkDrawn = false;
        bool visitDrawn = false;
        // The visit pass was given the frame's twelve ink drops rather than the uniforms.
        bool inkDropsBound = false;
        // What the ground under the plate grid's tiles can be was worked out for this frame's field.
        bool tilesWorkedOut = false;
        // The grid was cut in two: the shadow stage and the plate alone, each over the tiles sorted to it.
        bool gridCut = false;
        int bufferSet = -1;
        const Texture* target = nullptr;
        // The rectangles the frame was composed in over the retained target; none when it was composed whole.
        std::optional<std::vector<FrameDamage::Rect>> parts;
        std::vector<DrawCall> draws;
    };
    const FrameRecord& lastFrame() const { return lastFrame_; }

    // Limits the frames that follow to one rectangle of the target, in pixels with the top row first: what lies
    // outside keeps what the target last held, so a meadow mostly hidden by windows draws only what is seen. Only
    // the flat path honours it (the deep path resolves its whole multisampled target); none draws everything.
    struct Region {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const Region&, const Region&) = default;
    };
    void setRegion(std::optional<Region> region) { region_ = region; }
    const std::optional<Region>& region() const { return region_; }

    // A target that keeps what the last frame composed into it (a host's one drawable): frames into it compose
    // only what changed since that frame, each changed part under its scissor over the rest (see FrameDamage).
    // Frames into any other texture (a still) are whole and leave what it compares with alone. Only the flat path
    // draws parts; a deep frame, a visit and the first frame after one are whole.
    void setRetainedTarget(const Texture* target) {
        retained_ = target;
        damage_.forget();
    }
    // The next frame into the retained target is whole.
    void redrawWhole() { damage_.forget(); }
    // Off, every frame is whole (to compare the two).
    static inline bool drawsDamage = true;

    // The sheepdog's portrait renderer, made on the first frame with a dog.
    ColliePortrait& portrait();
    bool hasPortrait() const { return portrait_ != nullptr; }

    // Made on first use and kept.
    const std::shared_ptr<Texture>& locks();
    // "Lodge.png", tried once on first use; null when it is missing or unreadable, and then never tried again.
    const std::shared_ptr<Texture>& lodge();
    bool lodgeTried() const { return lodgeTried_; }

    // Step one of every frame: the next set in turn, once the GPU no longer reads it. Advances frameIndex.
    BufferSet& acquireBufferSet();
    // Marks the end of the frame that writes and reads the set; call it after the frame's last pass is encoded.
    void finishBufferSet(BufferSet& set) { set.inFlight.insert(); }

    const std::shared_ptr<const GPU>& gpu() const { return gpu_; }
    PixelFormat pixelFormat() const { return pixelFormat_; }
    // Null until a visit is drawn or prepared.
    const RenderPipeline* visitPipeline() const { return visitPipeline_.get(); }
    const RenderPipeline* inkPipeline() const { return inkPipeline_.get(); }
    const Pipelines& flat() const { return flat_; }
    const std::optional<Pipelines>& deep() const { return deep_; }
    const RenderPipeline& cloudCachePipeline() const { return *cloudCachePSO_; }
    const ComputePipeline& tilesKernel() const { return *tilesKernel_; }
    // The breeze and press maps and their pipelines come with the multisampled set only.
    const RenderPipeline& breezePipeline() const { return *breezePSO_; }
    const RenderPipeline& pressPipeline() const { return *pressPSO_; }
    const std::shared_ptr<Texture>& noise() const { return noise_; }
    const std::shared_ptr<Texture>& breeze() const { return breeze_; }
    const std::shared_ptr<Texture>& pressMap() const { return pressMap_; }
    DepthState depthOff() const { return depthOff_; }
    DepthState depthBlades() const { return depthBlades_; }
    DepthState depthSheep() const { return depthSheep_; }
    std::array<BufferSet, bufferSetCount>& sets() { return sets_; }
    long frameIndex() const { return frameIndex_; }

    // Made, resized and dropped by the frame's drawing.
    std::shared_ptr<Texture> visitBackground;
    std::shared_ptr<Texture> inkMask;
    std::shared_ptr<Texture> deepColor;
    std::shared_ptr<Texture> deepDepth;
    // The press inputs last drawn into the press map.
    std::vector<frame::float4> pressDrawn;
    // The two cloud-picture sheets and their bookkeeping.
    CloudPictureCache cloudPictures;

private:
    Pipelines pipelines(bool deep) const;
    std::shared_ptr<RenderPipeline> stage(bool deep, const char* vertex, const char* fragment, BlendState blend) const;
    void prepare(Pipelines& set, bool deep, Uses uses);
    std::shared_ptr<RenderPipeline> pipeline(const RenderPipelineDescriptor& descriptor) const;
    // On the retained target the cloud shadows step with the breeze's clock: the field is redrawn at its few steps a
    // second, not under every drifting shadow each frame. Between two steps the frame keeps the step's shadows.
    void holdShadows(frame::FrameUniforms& uniforms);
    // The tiles' ground bounds (plateTilesKernel) for this field, worked out when the field is not the last one's.
    void workOutTiles(const std::shared_ptr<Texture>& field, int across, CommandBuffer& commandBuffer);
    // Sorts the grid's tiles of this frame into the set's order and draw arguments; false when it could not.
    bool sortTiles(BufferSet& set, int across, int gridRows, CommandBuffer& commandBuffer);

    std::shared_ptr<const GPU> gpu_;
    std::unique_ptr<ColliePortrait> portrait_;
    ResourceBundle bundle_;
    PixelFormat pixelFormat_;
    std::shared_ptr<RenderPipeline> visitPipeline_;
    std::shared_ptr<RenderPipeline> inkPipeline_;
    Pipelines flat_;
    std::optional<Pipelines> deep_;
    std::shared_ptr<RenderPipeline> cloudCachePSO_;
    std::shared_ptr<ComputePipeline> tilesKernel_;
    // Two vectors a tile (plateTilesKernel), for the field they were worked out from (a plate set's field never changes).
    std::shared_ptr<Buffer> tiles_;
    std::weak_ptr<Texture> tilesField_;
    std::shared_ptr<Texture> noise_;
    std::shared_ptr<Texture> locks_;
    std::shared_ptr<Texture> lodge_;
    bool lodgeTried_ = false;
    DepthState depthOff_;
    DepthState depthBlades_;
    DepthState depthSheep_;
    std::shared_ptr<RenderPipeline> breezePSO_;
    std::shared_ptr<Texture> breeze_;
    std::shared_ptr<RenderPipeline> pressPSO_;
    std::shared_ptr<Texture> pressMap_;
    std::array<BufferSet, bufferSetCount> sets_;
    long frameIndex_ = 0;
    FrameRecord lastFrame_;
    std::optional<Region> region_;
    const Texture* retained_ = nullptr;
    struct HeldShadows {
        float clock = 0;
        float count = 0;
        std::array<frame::float4, 8> shadows{};
    };
    std::optional<HeldShadows> heldShadows_;
    FrameDamage damage_{tileColumns};
};

} // namespace fernlow::render
