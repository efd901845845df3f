#pragma once

#include "Render/Gpu/Buffer.h"
#include "Render/Gpu/CommandBuffer.h"
#include "Render/Gpu/GPUOptions.h"
#include "Render/Gpu/GlContextOwner.h"
#include "Render/Gpu/RenderPipeline.h"
#include "Render/Gpu/ShaderLibrary.h"
#include "Render/Gpu/Texture.h"

#include "Platform/Result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace fernlow::render {

// The one GPU context of its owners: an OpenGL 4.5 core context, its command queue and the shader library built
// into the program, plus the two operations every renderer uses: finding a shader function by name and making a
// labelled texture. It never changes after it is made, and it is shared: the screens, the main window's stage and
// the welcome flow all hold the same one.
//
// The context is made current on the thread that creates the GPU and stays so; work on another thread needs a
// context of its own (the portrait renderer makes a GPU of its own for that). A GPU is either fully made or not at
// all: creation yields the reason instead, and having no context is the one failure the program reports to its
// user.
//
// Conventions settled here for every renderer above: clip-space depth runs from 0 to 1, and clip y = +1 is the top
// row of the target, which is the first row of the texture in memory. So textures are top-row-first everywhere
// (uploads, read-backs, sampling at v = 0, pixel row 0 of a render target, scissor and viewport corners), exactly
// as the pictures and matrices of the scene describe them; the one place that meets GL's bottom-left origin is
// presenting a finished texture to a window's own framebuffer (presentToFramebuffer).
class GPU : public std::enable_shared_from_this<GPU> {
public:
    using Options = GPUOptions;

    struct Capabilities {
        std::string vendor;
        std::string renderer;
        std::string version;
        int maxTextureSize = 0;
        int maxSamples = 0;
        int storageBufferOffsetAlignment = 16;
        // glPolygonOffsetClamp, where the driver has it.
        void* polygonOffsetClamp = nullptr;
        // One of Mesa's software rasterisers draws (GPUOptions::isSoftwareRenderer).
        bool software = false;
    };

    // A context of its own, made through EGL without a display.
    static platform::Result<std::shared_ptr<GPU>> makeHeadless(Options options = {});
    // Takes over a context made elsewhere (the desktop program's toolkit); it is made current here.
    static platform::Result<std::shared_ptr<GPU>> adopt(std::unique_ptr<GlContextOwner> context, Options options = {});

    // Sets the conventions above on the current context. Every context that draws with the renderer's objects
    // (a window's context in the share group, say) calls it once after it is made.
    static void prepareContext();

    ~GPU();
    GPU(const GPU&) = delete;
    GPU& operator=(const GPU&) = delete;

    GlContextOwner& context() const { return *context_; }
    CommandQueue& queue() const { return *queue_; }
    const ShaderLibrary& library() const { return *library_; }
    const Capabilities& capabilities() const { return capabilities_; }
    bool hasUnifiedMemory() const { return unifiedMemory_; }
    // The composition path this context's compositors take (never automatic).
    CompositionPath compositionPath() const { return unifiedMemory_ ? CompositionPath::deep : CompositionPath::flat; }

    platform::Result<void> makeCurrent() const { return context_->makeCurrent(); }
    void doneCurrent() const { context_->doneCurrent(); }

    // The shader function of that name. A name the library does not hold is a programming error: the program
    // stops with "Missing shader function " and the name.
    const ShaderSource& function(std::string_view name) const;

    // A single-level 2D texture; width and height below 1 are raised to 1. A texture the device cannot make stops
    // the program with "Texture allocation failed: " and the label.
    std::shared_ptr<Texture> texture(PixelFormat format, int width, int height, TextureUsage usage,
                                     std::string_view label, StorageMode storage = StorageMode::privateGpu) const;
    // A texture from a descriptor of the caller's own (mip levels, multisampling, no label), or null when the
    // device cannot make it; the caller decides whether that is fatal.
    std::shared_ptr<Texture> makeTexture(const TextureDescriptor& descriptor) const;

    // A buffer of that many bytes (zeroed), or of those bytes; null for zero bytes or when it cannot be made.
    std::shared_ptr<Buffer> makeBuffer(std::size_t length, StorageMode storage, std::string_view label) const;
    std::shared_ptr<Buffer> makeBuffer(std::span<const std::uint8_t> bytes, StorageMode storage,
                                       std::string_view label) const;

    // Compiles and links the functions (each stage compiled once per GPU), or says what the compiler or linker
    // refused. Unknown function names stop the program as function() does.
    platform::Result<std::shared_ptr<RenderPipeline>> makeRenderPipeline(const RenderPipelineDescriptor& descriptor) const;
    platform::Result<std::shared_ptr<ComputePipeline>> makeComputePipeline(std::string_view function,
                                                                           std::string_view label = {}) const;

    // A further queue with a label of its own; every queue feeds the one GL command stream.
    std::shared_ptr<CommandQueue> makeCommandQueue(std::string label) const;

    // Runs the completion handlers of committed command buffers that have finished; returns how many finished.
    int pollCompletions() const;

    // Lets go of every buffer and texture bound on the current context. GL keeps what is bound alive after it is
    // deleted, so a bake's targets and scratch buffers would stay resident until something else took their slots.
    static void releaseBindings();

    // Copies a finished texture to a window's framebuffer (0 for the default one), turning it the right way up:
    // a window's framebuffer keeps its bottom row first, every texture here its top row first.
    void presentToFramebuffer(const Texture& texture, unsigned framebuffer, int width, int height) const;

private:
    friend class CommandBuffer;

    GPU(std::unique_ptr<GlContextOwner> context, const ShaderLibrary& library);
    static platform::Result<std::shared_ptr<GPU>> finish(std::shared_ptr<GPU> gpu, const Options& options);

    platform::Result<unsigned> compiledStage(const ShaderSource& source) const;
    platform::Result<std::shared_ptr<const GlProgram>> linked(const std::vector<const ShaderSource*>& stages,
                                                              const std::string& label) const;
    void track(std::shared_ptr<CommandBuffer> buffer) const;
    void untrack(const CommandBuffer* buffer) const;

    std::unique_ptr<GlContextOwner> context_;
    std::unique_ptr<CommandQueue> queue_;
    const ShaderLibrary* library_;
    Capabilities capabilities_;
    bool unifiedMemory_ = false;

    mutable std::mutex mutex_;
    mutable std::map<std::string, unsigned, std::less<>> stages_;
    mutable std::map<std::tuple<std::string, std::string, std::string>, std::weak_ptr<const GlProgram>> programs_;
    mutable std::vector<std::shared_ptr<CommandBuffer>> inFlight_;
};

} // namespace fernlow::render
