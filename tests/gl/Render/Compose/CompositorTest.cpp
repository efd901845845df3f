/*
 * Checks the object that layers a frame's picture: its pipelines, blend and depth states,
 * textures, rotating buffer sets and on-demand pictures. Each test gets its own GPU on the deep
 * composition path and its own temporary folder, then builds a compositor whose resource bundle
 * points at that folder, so a test decides which resource files exist by writing them there. Tests
 * of the finished artwork read the build's resource folder instead. Expected sizes, labels and
 * formats are written out as literals, so a deliberate change to the compositor has to be repeated
 * here.
 */
#include "Render/Compose/Compositor.h"
#include "Render/Gpu/Gl.h"

#include "gl/Render/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

namespace fernlow::render {
namespace {

// Asks GL itself for the name attached to the program object, so a label kept only on the C++ side
// would not pass. The buffer holds 127 characters and a terminator; a longer label comes back cut.
// The returned length leaves the terminator out, which is why it can size the string directly.
std::string programLabel(const RenderPipeline& pipeline) {
    char text[128] = {};
    GLsizei length = 0;
    glGetObjectLabel(GL_PROGRAM, pipeline.program(), sizeof text, &length, text);
    return std::string(text, static_cast<std::size_t>(length));
}

// Replaces any file already at the path, so one name can be rewritten at several sizes. Zero bytes
// gives an existing but empty file, which is a different case from a missing one.
void writeFile(const std::filesystem::path& path, std::size_t bytes, std::uint8_t fill = 7) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> data(bytes, static_cast<char>(fill));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The resource folder the build draws the pictures into, beside the test output folder.
ResourceBundle builtPictures() {
    // Takes the sibling of the output folder. A trailing slash on the macro would break this,
    // since parent_path would then strip only the slash and stay inside the output folder.
    return {{std::filesystem::path(FERNLOW_TEST_OUTPUT).parent_path() / "resources"}};
}

class CompositorSetUp : public ::testing::Test {
protected:
    void SetUp() override {
        gpu = testing::makeGpu(testing::withPath(CompositionPath::deep));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may
        // dereference gpu without checking it again.
        ASSERT_TRUE(gpu);
    }

    std::shared_ptr<GPU> gpu;
    testing::TemporaryFolder folder;
};

TEST_F(CompositorSetUp, BuildsEveryPipelineLabelledWithItsFragmentFunction) {
    Compositor compositor(gpu, PixelFormat::bgra8UnormSrgb, {{folder.path()}});
    ASSERT_TRUE(compositor.deep()) << "llvmpipe renders 4 samples, so the multisampled set is built";
    // Has to run before the table below, which copies raw pointers: a pointer copied while still
    // null would not follow a pipeline made later.
    compositor.prepare(Compositor::Uses::all());
    struct Case {
        const RenderPipeline* pipeline;
        const char* fragment;
        int samples;
    };
    const Compositor::Pipelines& flat = compositor.flat();
    const Compositor::Pipelines& deep = *compositor.deep();
    // The pointers are borrowed from the compositor and last only as long as it does. Collie and
    // sheep use a different fragment function in the multisampled set, while plates and sprites
    // keep the same one in both.
    const Case cases[] = {
        {compositor.inkPipeline(), "inkFS", 1},
        {compositor.visitPipeline(), "visitFS", 1},
        {&compositor.cloudCachePipeline(), "cloudPictureFS", 1},
        {&compositor.breezePipeline(), "breezeFS", 1},
        {&compositor.pressPipeline(), "pressFS", 1},
        {flat.plateSky.get(), "plateFS", 1},
        {flat.plateGrid.get(), "plateFS", 1},
        {flat.plateGridTexel.get(), "plateTexelFS", 1},
        {flat.cloud.get(), "cloudFS", 1},
        {flat.cloudBlit.get(), "cloudBlitFS", 1},
        {flat.collie.get(), "collieFS", 1},
        {flat.sheep.get(), "sheepFS", 1},
        {flat.glow.get(), "glowFS", 1},
        {flat.tree.get(), "treeFS", 1},
        {flat.sprite.get(), "spriteFS", 1},
        {deep.plateSky.get(), "plateFS", 4},
        {deep.plateGridTexel.get(), "plateTexelFS", 4},
        {deep.collie.get(), "collieDepthFS", 4},
        {deep.sheep.get(), "sheepDepthFS", 4},
        {deep.sprite.get(), "spriteFS", 4},
        {deep.blades.get(), "liveBladeFS", 4},
    };
    for (const Case& c : cases) {
        // Stops the whole test at a missing pipeline, because the lines after it dereference the
        // pointer.
        ASSERT_TRUE(c.pipeline) << c.fragment;
        EXPECT_EQ(c.pipeline->label(), c.fragment);
        EXPECT_EQ(programLabel(*c.pipeline), c.fragment);
        EXPECT_EQ(c.pipeline->descriptor().sampleCount, c.samples) << c.fragment;
        // Ties depth to multisampling in both directions: a 4 sample pipeline must have a depth
        // format and a 1 sample pipeline must have none.
        EXPECT_EQ(c.pipeline->descriptor().depthFormat.has_value(), c.samples == 4) << c.fragment;
    }
    // Live blades exist only in the multisampled set; on the flat set this pointer stays null.
    EXPECT_FALSE(flat.blades);
    // The press pass runs on a vertex function named for the breeze, so renaming or changing
    // breezeVS reaches the press map too.
    EXPECT_EQ(compositor.pressPipeline().descriptor().vertexFunction, "breezeVS");
}

TEST_F(CompositorSetUp, BlendsAsEachLayerComposites) {
    Compositor compositor(gpu, PixelFormat::bgra8UnormSrgb, {{folder.path()}});
    compositor.prepare(Compositor::Uses::all());
    using F = BlendFactor;
    struct Case {
        const RenderPipeline* pipeline;
        BlendState expected;
    };
    const auto& flat = compositor.flat();
    // Factors read as colour source, colour destination, alpha source, alpha destination. A source
    // factor of one means the shader's colour is already multiplied by its alpha. Zero and one for
    // alpha leave the target's alpha untouched. The blades weigh by that stored alpha: where it is
    // 0.25, the result is 0.75 of the blade and 0.25 of what was there.
    const Case cases[] = {
        {flat.plateSky.get(), BlendState{}},
        {flat.cloud.get(), BlendState::factors(F::one, F::oneMinusSourceAlpha, F::one, F::oneMinusSourceAlpha)},
        {flat.sheep.get(), BlendState::factors(F::one, F::oneMinusSourceAlpha, F::one, F::oneMinusSourceAlpha)},
        {flat.glow.get(), BlendState::factors(F::one, F::one, F::zero, F::one)},
        {flat.tree.get(), BlendState::factors(F::one, F::oneMinusSourceAlpha, F::zero, F::one)},
        {flat.sprite.get(), BlendState::factors(F::one, F::oneMinusSourceAlpha, F::zero, F::one)},
        {compositor.deep()->blades.get(),
         BlendState::factors(F::oneMinusDestinationAlpha, F::destinationAlpha, F::zero, F::one)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pipeline->descriptor().colorAttachments.at(0).blend, c.expected) << c.pipeline->label();
        EXPECT_EQ(c.pipeline->descriptor().colorAttachments.at(0).format, PixelFormat::bgra8UnormSrgb);
    }
    const BlendState ink = compositor.inkPipeline()->descriptor().colorAttachments.at(0).blend;
    EXPECT_TRUE(ink.enabled);
    // With max, overlapping ink does not build up: 0.6 drawn over 0.4 gives 0.6, in either order.
    EXPECT_EQ(ink.colorOperation, BlendOperation::max);
    EXPECT_EQ(compositor.inkPipeline()->descriptor().colorAttachments.at(0).format, PixelFormat::r8Unorm);
    // The flag is the depth write. Blades test and write, so they hide one another and whatever is
    // tested later behind them. Sheep test against that depth but leave it unchanged.
    EXPECT_EQ(compositor.depthOff(), (DepthState{CompareFunction::always, false}));
    EXPECT_EQ(compositor.depthBlades(), (DepthState{CompareFunction::less, true}));
    EXPECT_EQ(compositor.depthSheep(), (DepthState{CompareFunction::less, false}));
}

// Needs a GPU of its own, since the fixture's one does get the multisampled set. The flat set must
// still be complete enough to draw from.
TEST_F(CompositorSetUp, WithoutUnifiedMemoryThereIsNoMultisampledSet) {
    auto discrete = testing::makeGpu(testing::withUnifiedMemory(false));
    ASSERT_TRUE(discrete);
    Compositor compositor(discrete, PixelFormat::bgra8UnormSrgb, {{folder.path()}});
    EXPECT_FALSE(compositor.deep());
    EXPECT_TRUE(compositor.flat().sheep);
    EXPECT_FALSE(compositor.breeze() || compositor.pressMap()) << "only the live blades read them";
}

TEST_F(CompositorSetUp, MakesTheMapsAndThreeSetsOfFrameBuffers) {
    Compositor compositor(gpu, PixelFormat::bgra8UnormSrgb, {{folder.path()}});
    for (const auto& [texture, label, size] : {std::tuple{compositor.breeze(), "breeze", 256},
                                               std::tuple{compositor.pressMap(), "press", 512}}) {
        EXPECT_EQ(texture->label(), label);
        EXPECT_EQ(texture->format(), PixelFormat::rgba16Float);
        EXPECT_EQ(texture->width(), size);
        EXPECT_EQ(texture->height(), size);
        EXPECT_EQ(texture->storage(), StorageMode::privateGpu);
        EXPECT_TRUE(contains(texture->usage(), TextureUsage::shaderRead | TextureUsage::renderTarget));
    }
    // The lengths are in bytes and follow from instance size times capacity: 81920 bytes for 1280
    // sprites is 64 bytes each. Changing an instance's layout or a cap moves these numbers.
    for (auto& set : compositor.sets()) {
        EXPECT_EQ(set.uniforms->length(), 1760u);
        EXPECT_EQ(set.puffs->length(), 8192u);
        EXPECT_EQ(set.clouds->length(), 3840u);
        EXPECT_EQ(set.sheep->length(), 26112u);
        EXPECT_EQ(set.glows->length(), 24576u);
        EXPECT_EQ(set.sprites->length(), 81920u);
        EXPECT_EQ(set.sprites->storage(), StorageMode::shared);
        EXPECT_NE(set.uniforms->contents(), nullptr);
    }
    EXPECT_EQ(compositor.frameIndex(), 0);
    // None of these exist straight after construction, so code that uses them has to cope with
    // their absence.
    EXPECT_FALSE(compositor.visitBackground || compositor.inkMask || compositor.deepColor || compositor.deepDepth);
    EXPECT_TRUE(compositor.pressDrawn.empty());
    EXPECT_FALSE(compositor.cloudPictures.earlier().texture);
    EXPECT_EQ(Compositor::maxSprites, 1280);
}

TEST_F(CompositorSetUp, BufferSetsRotateAndWaitForTheGpuBeforeReuse) {
    Compositor compositor(gpu, PixelFormat::bgra8UnormSrgb, {{folder.path()}});
    std::vector<Compositor::BufferSet*> taken;
    // Four frames over three sets is the fewest that shows a reuse: frame 3 gets the set that
    // frame 0 had.
    for (int frame = 0; frame < 4; ++frame) {
        Compositor::BufferSet& set = compositor.acquireBufferSet();
        // The set is free to write: the frame that last used it is behind the GPU.
        EXPECT_FALSE(set.inFlight.isPending());
        // Writing belongs between acquire and finish; after finish the set counts as in use by the
        // GPU.
        static_cast<float*>(set.uniforms->contents())[0] = static_cast<float>(frame);
        compositor.finishBufferSet(set);
        EXPECT_TRUE(set.inFlight.isPending());
        taken.push_back(&set);
    }
    EXPECT_EQ(taken[3], taken[0]);
    EXPECT_NE(taken[1], taken[0]);
    EXPECT_NE(taken[2], taken[1]);
    EXPECT_EQ(compositor.frameIndex(), 4);
    // Frame 3 wrote over the 0 that frame 0 left in the shared set.
    EXPECT_EQ(static_cast<float*>(taken[0]->uniforms->contents())[0], 3.0f);
}

TEST_F(CompositorSetUp, NoiseIsTheSameForEveryCompositorAndTiles) {
    auto first = Compositor::makeNoise(*gpu);
    auto second = Compositor::makeNoise(*gpu);
    EXPECT_EQ(first->label(), "noise");
    EXPECT_EQ(first->width(), 256);
    // A full chain down to one texel: 256, 128 and so on to 1 makes 9 levels.
    EXPECT_EQ(first->mipLevels(), 9);
    EXPECT_EQ(first->format(), PixelFormat::rgba8Unorm);
    const auto bytes = first->read(0);
    // Fatal, like the size check after it, because the loops below index into these bytes.
    ASSERT_EQ(bytes, second->read(0));
    ASSERT_EQ(bytes.size(), 256u * 256u * 4u);

    // Each channel spreads around the middle and uses most of the byte range.
    for (int channel = 0; channel < 4; ++channel) {
        double sum = 0;
        int lowest = 255, highest = 0;
        // Starts at the channel's own byte and steps over whole RGBA texels, so channel 2 visits
        // bytes 2, 6, 10 and so on.
        for (std::size_t i = static_cast<std::size_t>(channel); i < bytes.size(); i += 4) {
            sum += bytes[i];
            lowest = std::min<int>(lowest, bytes[i]);
            highest = std::max<int>(highest, bytes[i]);
        }
        const double mean = sum / (256.0 * 256.0);
        EXPECT_GT(mean, 90) << channel;
        EXPECT_LT(mean, 165) << channel;
        EXPECT_LT(lowest, 40) << channel;
        EXPECT_GT(highest, 215) << channel;
    }
    // The channels are drawn one after the other from one generator, so they differ.
    EXPECT_NE(bytes[0], bytes[1]);
    // The lattice wraps: the last column runs on smoothly into the first.
    int jump = 0;
    for (int row = 0; row < 256; ++row) {
        // Byte offsets of the row's last and first texel, red channel. For row 1, last is (256 +
        // 255) * 4 = 2044 and first is 2044 - 1020 = 1024. Inside this loop the name first hides
        // the texture of that name.
        const std::size_t last = (static_cast<std::size_t>(row) * 256 + 255) * 4, first = last - 255 * 4;
        jump = std::max(jump, std::abs(int(bytes[last]) - int(bytes[first])));
    }
    EXPECT_LT(jump, 40);
    // The mip levels were generated from the first.
    const auto smallest = first->read(8);
    // Level 8 is a single texel that averages the whole picture, so it must land near the middle
    // of the range.
    EXPECT_GT(smallest[0], 60);
    EXPECT_LT(smallest[0], 195);
}

TEST_F(CompositorSetUp, FleeceCurlsComeFromAResourceOfExactlyTheRightSize) {
    auto noise = Compositor::makeNoise(*gpu);
    const ResourceBundle bundle{{folder.path()}};
    // The fallback is the very noise texture passed in, not a copy, so comparing pointers tells
    // which one came back.
    EXPECT_EQ(Compositor::makeLocks(*gpu, noise, bundle), noise) << "no resource";
    // One byte short, one byte over and empty: the size must match exactly, and a longer file is
    // not cut to fit.
    for (std::size_t size : {Compositor::fleeceBytes - 1, Compositor::fleeceBytes + 1, std::size_t(0)}) {
        writeFile(folder.path() / "Fleece.rgba", size);
        EXPECT_EQ(Compositor::makeLocks(*gpu, noise, bundle), noise) << size << " bytes";
    }
    writeFile(folder.path() / "Fleece.rgba", Compositor::fleeceBytes, 200);
    auto locks = Compositor::makeLocks(*gpu, noise, bundle);
    ASSERT_NE(locks, noise);
    EXPECT_EQ(locks->label(), "Fleece curls");
    EXPECT_EQ(locks->width(), 512);
    EXPECT_EQ(locks->mipLevels(), 10);
    // Reads one texel at level 0. Every byte of the file is 200, so this shows that the data
    // arrives unchanged.
    EXPECT_EQ(locks->read(0, 0, 0, 1, 1), (std::vector<std::uint8_t>{200, 200, 200, 200}));

    // The compositor makes its curls on first use and keeps them.
    Compositor compositor(gpu, PixelFormat::bgra8UnormSrgb, bundle);
    const auto& kept = compositor.locks();
    EXPECT_EQ(kept->label(), "Fleece curls");
    EXPECT_EQ(compositor.locks().get(), kept.get());
}

TEST_F(CompositorSetUp, TheBuiltPicturesAreUsable) {
    Compositor compositor(gpu, PixelFormat::bgra8UnormSrgb, builtPictures());
    EXPECT_EQ(compositor.locks()->label(), "Fleece curls");
    const auto& lodge = compositor.lodge();
    ASSERT_TRUE(lodge);
    EXPECT_EQ(lodge->format(), PixelFormat::rgba8UnormSrgb);
    EXPECT_GT(lodge->mipLevels(), 1);
    // Transparent round the lodge, opaque in the middle of its walls.
    const auto corner = lodge->read(0, 0, 0, 1, 1);
    EXPECT_EQ(corner[3], 0);
    // Half way across and three quarters along the rows; byte 3 of an RGBA texel is its alpha.
    // Redrawn artwork must keep this spot solid and the corner empty.
    const auto wall = lodge->read(0, lodge->width() / 2, lodge->height() * 3 / 4, 1, 1);
    EXPECT_EQ(wall[3], 255);
}

TEST_F(CompositorSetUp, TheLodgeIsTriedOnce) {
    Compositor compositor(gpu, PixelFormat::bgra8UnormSrgb, {{folder.path()}});
    // Construction does not look for the picture. The first call to lodge() does, and it sets the
    // flag even when it finds nothing.
    EXPECT_FALSE(compositor.lodgeTried());
    EXPECT_FALSE(compositor.lodge());
    EXPECT_TRUE(compositor.lodgeTried());
    // A picture that appears later is not looked for again.
    std::filesystem::copy_file(builtPictures().folders[0] / "Lodge.png", folder.path() / "Lodge.png");
    EXPECT_FALSE(compositor.lodge());

    // A broken picture leaves the lodge absent as well.
    testing::TemporaryFolder other;
    // A hundred bytes of 7 lack the PNG signature, so the file is found but cannot be decoded.
    writeFile(other.path() / "Lodge.png", 100);
    Compositor broken(gpu, PixelFormat::bgra8UnormSrgb, {{other.path()}});
    EXPECT_FALSE(broken.lodge());
    Compositor found(gpu, PixelFormat::bgra8UnormSrgb, {{other.path(), folder.path()}});
    // The search settles on a folder by file name before decoding, so a broken picture there is
    // not made up for by a good one in a later folder.
    EXPECT_FALSE(found.lodge()) << "the first folder holding the name wins";
    Compositor fresh(gpu, PixelFormat::bgra8UnormSrgb, {{folder.path()}});
    // Shows that the copied picture itself is usable, so the earlier misses come from the
    // remembered attempt and the folder order.
    EXPECT_TRUE(fresh.lodge());
}

} // namespace
} // namespace fernlow::render
