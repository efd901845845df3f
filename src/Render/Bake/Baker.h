#pragma once

#include "Render/Bake/BakeSettings.h"
#include "Render/Bake/BakeUniforms.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/DepthState.h"
#include "Render/Bake/Meadow.h"
#include "Render/Gpu/RenderPipeline.h"
#include "Render/Bake/TreeBox.h"
#include "SceneBase/Camera.h"
#include "SceneBase/Theme.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace fernlow::render {

class Buffer;
class GPU;
class RenderEncoder;

// Bakes the static meadow of one theme and plate size (sky, hills, ground, about a million grass blades, flowers
// and, in the snow scene, the fir tree) into its plate set, pass by pass: every pass renders the whole scene through
// another point of the lens aperture with another sub-pixel offset, and the passes are averaged, which gives
// anti-aliasing and depth of field. One baker per bake, used by one thread at a time (the one whose GL context is
// current); callers encode one pass at a time and wait for its completion before touching the baker again.
//
// A pass that cannot be encoded is not counted and is tried again on the next call. Work that went wrong in a way
// that a retry cannot mend (a pass half blended in, a command buffer the GPU failed) marks the bake as failed: it
// still completes, so the caller can show it, but it must not be cached (see isSound()).
class Baker {
public:
    using Completion = std::function<void(CommandBuffer&)>;

    Baker(std::shared_ptr<const GPU> gpu, BakeSettings settings, scene::Theme theme);
    ~Baker();
    Baker(const Baker&) = delete;
    Baker& operator=(const Baker&) = delete;

    const BakeSettings& settings() const { return settings_; }
    const scene::Theme& theme() const { return theme_; }
    const scene::Camera& camera() const { return camera_; }
    int passesDone() const { return passesDone_; }

    // Every pass is encoded and the plate is resolved.
    bool isComplete() const { return passesDone_ >= settings_.passes && resolved_; }
    float progress() const;
    // False once anything of the bake went wrong for good; such a plate set is shown but never cached.
    bool isSound() const { return sound_; }

    // Encodes up to `passes` more passes (callers pass 1) into one command buffer labelled "bake" and commits it;
    // the completion runs once the GPU has finished it. Nothing when the bake is complete or no command buffer can
    // be had; then nothing is encoded or counted.
    std::shared_ptr<CommandBuffer> encode(int passes, Completion completion = {});

    // The finished plate set; only after the command buffer of the last pass has completed.
    Meadow meadow() const;

    // A rough plate set from the passes done so far, resolved into textures of its own, so that a screen has a
    // meadow to show while the bake goes on underneath it. Committed in a command buffer of its own; readable once
    // that has completed. Nothing before the first pass, once the bake is complete, or without a command buffer.
    struct Draft {
        Meadow meadow;
        std::shared_ptr<CommandBuffer> commands;
    };
    std::optional<Draft> encodeDraft();

    // The textures of a plate set, exactly as a bake makes them, for the plate cache to fill from stored bytes.
    static std::shared_ptr<Texture> makePlate(const GPU& gpu, int width, int height);
    static std::shared_ptr<Texture> makeSunlight(const GPU& gpu, int width, int height);
    static std::shared_ptr<Texture> makeField(const GPU& gpu, int plateWidth, int plateHeight);
    static std::shared_ptr<Texture> makeTreePicture(const GPU& gpu, TreeBox box);

    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    static Size fieldSize(int plateWidth, int plateHeight);
    // Where the fir tree of a christmas-kind theme lands in the plate; nothing for other themes, for a tree that
    // would be narrower or lower than 9 pixels, or while no tree is installed.
    static std::optional<TreeBox> treeBox(const BakeSettings& settings, const scene::Theme& theme);
    static BakeUniforms::Grid grid(const BakeSettings& settings) { return BakeUniforms::grid(settings); }
    static BakeUniforms uniforms(const BakeSettings& settings, const scene::Theme& theme, const scene::Camera& camera,
                                 std::optional<int> pass, bool liveZone = true) {
        return BakeUniforms::make(settings, theme, camera, pass, liveZone);
    }
    // Whether a bake on this context leaves the near grass to live blades. Only the deep path draws them, so a
    // context that composes flat bakes them into the plate: a plate with the zone left out would show bare turf.
    static bool leavesLiveZone(const GPU& gpu);
    bool leavesLiveZone() const { return leavesLiveZone_; }

    // Whether the blades, the ground points and the flowers are worked out once per bake by compute passes and read
    // back, the blades culled per view, by every pass and cascade (the default), or worked out again for every
    // vertex of every pass as before (kept for the test that compares the two). Only before the first pass.
    void setStoresBlades(bool stores) { storesBlades_ = stores && storedBladePSO_ && bladeKernel_; }
    bool storesBlades() const { return storesBlades_; }
    // Blades or flowers one draw bins before the baker waits for the rasteriser (0: a whole view at once). The
    // constructor takes it from the memory the machine has (BakerMemory); tests and the bench set their own.
    void setInstancesPerRun(int instances) { instancesPerRun_ = std::max(instances, 0); }
    int instancesPerRun() const { return instancesPerRun_; }

    // Makes one render pass unavailable, as a driver that cannot form its framebuffer would: the one after `skip`
    // more passes the baker asks for (tests).
    void failRenderPass(int skip) { passesUntilFailure_ = skip; }

    // Introspection for tests and the bench.
    bool hasTreeBake() const { return tree_.has_value(); }
    bool hasSunlight() const { return sunlight_ != nullptr; }
    bool hasLiveKernel() const { return liveKernel_ != nullptr; }
    int liveSlots() const { return liveSlots_; }
    const RenderPipeline& auxPipeline() const { return *accumAuxPSO_; }

private:
    struct TreeBake {
        TreeBox box;
        std::shared_ptr<Texture> pass;
        std::shared_ptr<Texture> depth;
        std::shared_ptr<Texture> accum;
        std::shared_ptr<Texture> picture;
        std::shared_ptr<Buffer> sprays;
        int sprayCount = 0;
        std::shared_ptr<Buffer> lumps;
        int lumpCount = 0;
        std::shared_ptr<RenderPipeline> needlePSO;
        std::shared_ptr<RenderPipeline> lumpPSO;
        std::shared_ptr<RenderPipeline> trunkPSO;
        std::shared_ptr<RenderPipeline> resolvePSO;
    };

    std::shared_ptr<Texture> shared(PixelFormat format, int width, int height, int levels, const char* label) const;
    std::shared_ptr<RenderPipeline> pipeline(const RenderPipelineDescriptor& descriptor) const;
    std::shared_ptr<Buffer> block(const BakeUniforms& uniforms, CommandBuffer& commands) const;

    std::unique_ptr<RenderEncoder> renderPass(CommandBuffer& commands, const RenderPassDescriptor& pass);
    bool encodeSetUp(CommandBuffer& commands);
    // Shapes every blade once into storedBlades_; false when the compute pass could not be had.
    bool encodeBladeShapes(CommandBuffer& commands, const std::shared_ptr<Buffer>& setUp);
    // Lists the shaped blades one view can show (0 the eye of the pass whose block is given, 1 to 3 the sun's
    // cascades) into that view's list and indirect draw; false when a compute pass could not be had.
    bool encodeBladeCull(CommandBuffer& commands, const Buffer& block, int view);
    void encodeLiveBlades(CommandBuffer& commands, const std::shared_ptr<Buffer>& setUp);
    // Whether the pass counts: false when its scene pass could not be encoded (nothing of it reached the means).
    bool encodePass(CommandBuffer& commands, int k);
    bool encodeResolve(CommandBuffer& commands);
    // Resolves the means of `passes` passes into a plate, a field and a tree picture.
    bool encodeResolve(CommandBuffer& commands, const std::shared_ptr<Texture>& plate,
                       const std::shared_ptr<Texture>& field, const std::shared_ptr<Texture>& treePicture, int passes);

    std::shared_ptr<const GPU> gpu_;
    BakeSettings settings_;
    bool leavesLiveZone_ = true;
    scene::Camera camera_;
    scene::Theme theme_;
    std::shared_ptr<Texture> plate_;
    std::shared_ptr<Texture> field_;
    std::shared_ptr<Texture> sunlight_;
    std::shared_ptr<Texture> aux_;
    std::shared_ptr<CommandQueue> queue_;
    int passesDone_ = 0;
    std::shared_ptr<Texture> passColor_;
    std::shared_ptr<Texture> passAux_;
    std::shared_ptr<Texture> passDepth_;
    std::shared_ptr<Texture> accum_;
    std::array<std::shared_ptr<Texture>, 3> shadowMaps_;
    std::shared_ptr<Texture> lightMap_;
    bool shadowsReady_ = false;
    std::shared_ptr<Buffer> liveRaw_;
    int liveSlots_ = 0;
    std::shared_ptr<ComputePipeline> liveKernel_;
    std::shared_ptr<RenderPipeline> skyPSO_;
    std::shared_ptr<RenderPipeline> groundPSO_;
    std::shared_ptr<RenderPipeline> bladePSO_;
    std::shared_ptr<RenderPipeline> flowerPSO_;
    std::shared_ptr<RenderPipeline> accumPSO_;
    std::shared_ptr<RenderPipeline> accumAuxPSO_;
    std::shared_ptr<RenderPipeline> resolvePSO_;
    std::shared_ptr<RenderPipeline> shadowPSO_;
    std::shared_ptr<RenderPipeline> storedBladePSO_;
    std::shared_ptr<RenderPipeline> storedShadowPSO_;
    std::shared_ptr<ComputePipeline> bladeKernel_;
    std::shared_ptr<Buffer> storedBlades_;
    std::shared_ptr<ComputePipeline> cullKernel_;
    std::shared_ptr<ComputePipeline> shapesKernel_;
    std::shared_ptr<RenderPipeline> storedGroundPSO_;
    std::shared_ptr<RenderPipeline> storedFlowerPSO_;
    std::shared_ptr<Buffer> groundPoints_;
    std::shared_ptr<Buffer> storedFlowers_;
    std::shared_ptr<Buffer> cullPlaces_;
    std::shared_ptr<Buffer> cullGroups_;
    // The records of the blades one view shows, in grid order (the views take turns), and per view its indirect draw.
    std::shared_ptr<Buffer> listedBlades_;
    std::array<std::shared_ptr<Buffer>, 4> bladeDraws_;
    bool storesBlades_ = false;
    int instancesPerRun_ = 0;
    std::shared_ptr<RenderPipeline> lightMapPSO_;
    DepthState depthWrite_{CompareFunction::less, true};
    DepthState depthOff_{CompareFunction::always, false};
    std::optional<TreeBake> tree_;
    BakeUniforms::Grid grid_;
    bool resolved_ = false;
    bool sound_ = true;
    int passesUntilFailure_ = -1;
};

} // namespace fernlow::render
