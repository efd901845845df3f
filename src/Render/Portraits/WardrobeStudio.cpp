/*
 * Draws a single sheep off screen on the GPU and turns the result into an 8-bit picture. The
 * pipeline and two textures are built once in make() and reused: sheep() joins the fixed light of
 * uniforms() with the look's record from instance(), and render() draws them into a fresh target,
 * waits for the GPU and copies the pixels back. bitmap() is a separate step on the CPU that needs
 * no studio, so a caller runs it on the picture it got.
 */
#include "Render/Portraits/WardrobeStudio.h"

#include "Render/Gpu/CommandBuffer.h"
#include "Render/Compose/Compositor.h"
#include "Render/Gpu/RenderEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fernlow::render {

namespace {

// Rebuilds the value from the three bit fields. For 0x3800 the exponent is 14 and the mantissa 0,
// so 1024 is scaled by 2^(14 - 25), which gives 0.5.
float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = (h >> 15) & 1u;
    const std::uint32_t exponent = (h >> 10) & 0x1Fu;
    const std::uint32_t mantissa = h & 0x3FFu;
    float value;
    if (exponent == 0) {
        // Subnormal halves have no implied leading bit, so the mantissa alone counts, in steps of
        // 2^-24; zero comes out here too.
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa ? 0.0f : 65504.0f; // NaN counts as nothing, infinity as the largest half
    } else {
        value = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
    }
    return sign ? -value : value;
}

// Light brighter than 1 is cut off, since the bitmap cannot hold it. A linear 0.5 becomes about
// 0.735.
float encodeSrgb(float linear) {
    const float c = std::clamp(linear, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

frame::float4 lit(scene::float3 colour) { return {colour.x, colour.y, colour.z, 1.0f}; }

} // namespace

std::unique_ptr<WardrobeStudio> WardrobeStudio::make(std::shared_ptr<const GPU> gpu, const ResourceBundle& bundle) {
    if (!gpu) return nullptr;
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = "sheepVS";
    descriptor.fragmentFunction = "sheepFS";
    // This has to stay the format of the target that render() makes, because the pipeline is built
    // for it.
    descriptor.colorAttachments = {{PixelFormat::rgba16Float, {}}};
    auto pipeline = gpu->makeRenderPipeline(descriptor);
    if (!pipeline) return nullptr;
    std::unique_ptr<WardrobeStudio> studio(new WardrobeStudio());
    // The parameter is empty after this move, so the textures below are made through studio->gpu_.
    // The noise comes first because the locks are built from it.
    studio->gpu_ = std::move(gpu);
    studio->animal_ = pipeline.value();
    studio->noise_ = Compositor::makeNoise(*studio->gpu_);
    studio->locks_ = Compositor::makeLocks(*studio->gpu_, studio->noise_, bundle);
    return studio;
}

frame::FrameUniforms WardrobeStudio::uniforms() {
    frame::FrameUniforms u{};
    u.viewport = {static_cast<float>(width), static_cast<float>(height), 1.0f / width, 1.0f / height};
    // The direction is about 0.985 long as written; dividing by this makes it a unit vector.
    const float length = std::sqrt(0.76f * 0.76f + 0.55f * 0.55f + 0.30f * 0.30f);
    u.sunScreen = {0.76f / length, 0.55f / length, 0.30f / length, 1.0f};
    const scene::Theme& golden = scene::Theme::golden();
    u.lightWarm = lit(golden.spriteWarm);
    u.lightCool = lit(golden.spriteCool);
    u.bounce = lit(golden.spriteBounce);
    return u;
}

frame::SheepInstance WardrobeStudio::instance(const scene::SheepLook& look) {
    frame::SheepInstance s{};
    s.place = {432, 582, 561, 0};
    // The first two numbers are a unit pair (their squares add up to 1), so they have to be
    // changed together.
    s.pose = {0.28671524f, 0.95801586f, 0, 0};
    s.state = {0, 1, 1, 0.428f};
    s.extra = {0.066f, 0.38f, -0.358394f, 0};
    const scene::float3 wool = look.woolTint();
    s.tint = {wool.x, wool.y, wool.z, 0};
    s.snow = {0, 0, 1, 0};
    s.deco = {look.scarf ? 1.0f : 0.0f, static_cast<float>(look.flowerIndex()), 0.86f, 0.08f};
    s.deco2 = {0.07f, 0, 0, 0};
    const scene::float4 dye = look.scarfDye();
    s.scarfDye = {dye.x, dye.y, dye.z, dye.w};
    return s;
}

std::optional<WardrobeStudio::Picture> WardrobeStudio::sheep(const scene::SheepLook& look) const {
    return render(uniforms(), instance(look));
}

std::optional<WardrobeStudio::Picture> WardrobeStudio::render(const frame::FrameUniforms& u,
                                                              const frame::SheepInstance& instance) const {
    std::shared_ptr<Texture> target = gpu_->texture(PixelFormat::rgba16Float, width, height,
                                                    TextureUsage::shaderRead | TextureUsage::renderTarget,
                                                    "Wardrobe", StorageMode::shared);
    std::shared_ptr<CommandBuffer> commands = gpu_->queue().commandBuffer();
    if (!commands) return std::nullopt;
    RenderPassDescriptor pass;
    RenderPassColorAttachment colour;
    colour.texture = target;
    colour.load = LoadAction::clear;
    // Pixels the sheep does not cover keep alpha 0 and end as four zero bytes in the bitmap.
    colour.clearColor = {0, 0, 0, 0};
    colour.store = StoreAction::store;
    pass.colorAttachments = {colour};
    pass.label = "Wardrobe";
    std::unique_ptr<RenderEncoder> encoder = commands->renderEncoder(pass);
    if (!encoder) return std::nullopt;
    encoder->setPipeline(*animal_);
    encoder->setVertexBytes(&u, sizeof u, 0);
    encoder->setFragmentBytes(&u, sizeof u, 0);
    encoder->setVertexBytes(&instance, sizeof instance, 1);
    encoder->setFragmentBytes(&instance, sizeof instance, 1);
    encoder->setFragmentTexture(noise_.get(), 0);
    encoder->setFragmentTexture(locks_.get(), 3);
    encoder->drawPrimitives(PrimitiveType::triangleStrip, 0, 4);
    encoder->endEncoding();
    commands->commit();
    // The calling thread blocks here: the target may be read only once the GPU has finished
    // writing it, and a buffer that ended in any other state gives no picture.
    commands->waitUntilCompleted();
    if (commands->status() != CommandBuffer::Status::completed) return std::nullopt;

    const std::vector<std::uint8_t> bytes = target->read(0);
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.halves.resize(bytes.size() / 2);
    std::memcpy(picture.halves.data(), bytes.data(), picture.halves.size() * 2);
    return picture;
}

// Undoes the premultiplication for each pixel, encodes, and multiplies again. With alpha 0.5 and a
// stored 0.25 the straight colour is 0.5, encoded 0.735, and the byte is 94 beside an alpha byte
// of 128; encoding 0.25 directly would give 137, more than the alpha allows.
PortraitImage WardrobeStudio::bitmap(const Picture& picture) {
    PortraitImage image;
    image.width = picture.width;
    image.height = picture.height;
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    image.rgba.resize(pixels * 4);
    // If the picture holds fewer halves than its size calls for, the loop stops early and the
    // remaining pixels stay transparent black from the resize.
    for (std::size_t i = 0; i < pixels && 4 * i + 3 < picture.halves.size(); ++i) {
        const float alpha = std::clamp(halfToFloat(picture.halves[4 * i + 3]), 0.0f, 1.0f);
        for (int c = 0; c < 3; ++c) {
            const float premultiplied = halfToFloat(picture.halves[4 * i + static_cast<std::size_t>(c)]);
            // Encoded from the straight colour, then multiplied again, as premultiplied sRGB bitmaps are.
            const float straight = alpha > 0 ? premultiplied / alpha : 0.0f;
            image.rgba[4 * i + static_cast<std::size_t>(c)] = toByte(encodeSrgb(straight) * alpha);
        }
        image.rgba[4 * i + 3] = toByte(alpha);
    }
    return image;
}

} // namespace fernlow::render
