/*
 * Brings up an OpenGL context and makes the renderer's textures, buffers, pipelines and queues in
 * it. makeHeadless and adopt both lead to finish, which checks the driver, records its limits,
 * chooses the composition path and makes the main queue last. A pipeline's description is checked
 * first, then its program is looked up or linked from stages compiled on demand. Shaders stay
 * cached until the destructor, while programs are only observed and live as long as something
 * holds them. One mutex guards both caches and the list of committed buffers; it is released
 * before compiling, linking or polling. GL calls act on the context current on the calling thread.
 */
#include "Render/Gpu/GPU.h"

#include "Render/Gpu/Bindings.h"
#include "Render/Gpu/Gl.h"
#include "Render/Gpu/GpuMemoryLedger.h"

#include "Platform/Egl/EglContext.h"
#include "Platform/Fatal.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace fernlow::render {

using platform::Error;
using platform::Result;

namespace {

// The headless context as the renderer sees it.
class EglContextOwner final : public GlContextOwner {
public:
    explicit EglContextOwner(std::unique_ptr<platform::EglContext> context) : context_(std::move(context)) {}
    Result<void> makeCurrent() override { return context_->makeCurrent(); }
    void doneCurrent() override { context_->doneCurrent(); }
    bool isCurrent() const override { return context_->isCurrent(); }
    void* procAddress(const char* name) const override { return platform::EglContext::procAddress(name); }
    // Passes its own context along as the one to share with, so this owner must still hold it at
    // the time of the call. A failure comes back as the EGL error, unchanged.
    Result<std::unique_ptr<GlContextOwner>> makeShared() override {
        auto egl = platform::EglContext::createSurfaceless(4, 5, context_.get());
        if (!egl) return egl.error();
        return std::unique_ptr<GlContextOwner>(new EglContextOwner(std::move(egl).value()));
    }

private:
    std::unique_ptr<platform::EglContext> context_;
};

// glGetString returns null when the query fails, for instance with no context current; that
// becomes an empty string here, since a std::string must not be built from null.
std::string glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// GL leaves the output alone when a query fails, so the preset 0 is what callers see then. finish
// relies on this: a version of 0.0 is refused like any other that is too old.
int glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// A core profile has no single string of extensions, so they are asked for one by one by index.
// The whole name must match, not a prefix.
bool hasGlExtension(std::string_view name) {
    int count = glInteger(GL_NUM_EXTENSIONS);
    for (int i = 0; i < count; ++i) {
        const GLubyte* extension = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (extension && name == reinterpret_cast<const char*>(extension)) return true;
    }
    return false;
}

// glGetError hands out one recorded error per call, so it is repeated until none is left. The
// limit of 32 ends the loop even when a lost context goes on reporting an error for ever.
void clearGlErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The length is passed along, so the text need not end in a NUL.
void label(GLenum kind, GLuint id, std::string_view text) {
    if (text.empty()) return;
    glObjectLabel(kind, id, static_cast<GLsizei>(text.size()), text.data());
}

void APIENTRY printDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length, const GLchar* message,
                                  const void*) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    std::fprintf(stderr, "GL %s: %.*s\n", type == GL_DEBUG_TYPE_ERROR ? "error" : "message",
                 static_cast<int>(length), message);
}

// An include has no GL shader type and yields 0. Both pipeline makers check the stage before
// anything is compiled, so they never get that far with one.
GLenum shaderType(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::vertex: return GL_VERTEX_SHADER;
    case ShaderStage::fragment: return GL_FRAGMENT_SHADER;
    case ShaderStage::compute: return GL_COMPUTE_SHADER;
    case ShaderStage::include: break;
    }
    return 0;
}

// Shaders and programs have separate query functions, hence the flag. The reported length counts
// the closing NUL and is 0 when there is no log; at least one byte is kept so that the later
// strlen finds a terminator.
std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (program) {
        glGetProgramInfoLog(object, length, nullptr, log.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    // Cuts off the terminator and the unused rest: an 11-character log is reported as 12 bytes and
    // ends up 11 long, before trailing newlines and spaces go as well.
    log.resize(std::strlen(log.c_str()));
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
    return log;
}

} // namespace

// Makes no GL call; adopt has made the context current beforehand. The library is kept by pointer,
// so one passed in through the options must outlive the GPU.
GPU::GPU(std::unique_ptr<GlContextOwner> context, const ShaderLibrary& library)
    : context_(std::move(context)), library_(&library) {}

GPU::~GPU() {
    // The objects this GPU made itself go with it; a context that can no longer be made current has taken them
    // along already.
    if (!context_->makeCurrent()) return;
    // Linked programs were detached from their shaders, so deleting a shader here really frees it.
    // Programs are not touched: programs_ holds weak pointers and the pipelines own them.
    for (auto& [name, stage] : stages_) glDeleteShader(stage);
    // Each wait has the fence's default limit, so a stalled GPU delays the shutdown but cannot
    // block it for ever.
    for (auto& buffer : inFlight_) buffer->fence_.wait();
    // Dropped here, while the context is known to be current. context_ is the first member and
    // therefore the last to be destroyed, after whatever the other members still release.
    inFlight_.clear();
}

Result<std::shared_ptr<GPU>> GPU::makeHeadless(Options options) {
    auto egl = platform::EglContext::createSurfaceless();
    if (!egl) return Error("No GPU context: " + egl.error().message);
    return adopt(std::make_unique<EglContextOwner>(std::move(egl).value()), options);
}

Result<std::shared_ptr<GPU>> GPU::adopt(std::unique_ptr<GlContextOwner> context, Options options) {
    if (!context) return Error("No GPU context: none was given");
    // Must come before finish, whose queries would otherwise reach no context or a different one.
    if (auto current = context->makeCurrent(); !current) return Error("No GPU context: " + current.error().message);
    const ShaderLibrary& library = options.library ? *options.library : ShaderLibrary::embedded();
    // The constructor is private, so std::make_shared cannot call it.
    std::shared_ptr<GPU> gpu(new GPU(std::move(context), library));
    return finish(std::move(gpu), options);
}

// Works on a GPU that is already held by a shared_ptr, so an early error return drops it and the
// destructor cleans up. Nothing is handed to the caller until every check has passed.
Result<std::shared_ptr<GPU>> GPU::finish(std::shared_ptr<GPU> gpu, const Options& options) {
    const int major = glInteger(GL_MAJOR_VERSION);
    const int minor = glInteger(GL_MINOR_VERSION);
    const std::string version = glString(GL_VERSION);
    // Major and minor are folded into one number: 4.5 gives 45 and passes, 3.3 gives 33 and is
    // refused, and a failed query gives 0 and is refused too.
    if (major * 10 + minor < 45) {
        return Error("No GPU context: OpenGL 4.5 is needed, the driver offers " +
                     (version.empty() ? std::string("none") : version));
    }
    if (!(glInteger(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_CORE_PROFILE_BIT)) {
        return Error("No GPU context: the OpenGL context is not a core profile (" + version + ")");
    }
    if (gpu->library_->empty()) return Error("No GPU context: the shader library is empty");

    Capabilities& caps = gpu->capabilities_;
    caps.vendor = glString(GL_VENDOR);
    caps.renderer = glString(GL_RENDERER);
    caps.version = version;
    caps.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    // One limit has to hold for renderbuffers, colour textures and depth textures alike, so the
    // smallest counts: 8, 8 and 4 give 4.
    caps.maxSamples = std::min({glInteger(GL_MAX_SAMPLES), glInteger(GL_MAX_COLOR_TEXTURE_SAMPLES),
                                glInteger(GL_MAX_DEPTH_TEXTURE_SAMPLES)});
    // Kept at 1 or more, even when the query fails and yields 0.
    caps.storageBufferOffsetAlignment = std::max(1, glInteger(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT));
    // Clamped depth bias is newer than 4.5, so its entry point comes from the context, where the driver has it.
    if (major * 10 + minor >= 46 || hasGlExtension("GL_ARB_polygon_offset_clamp")) {
        caps.polygonOffsetClamp = gpu->context_->procAddress("glPolygonOffsetClamp");
    } else if (hasGlExtension("GL_EXT_polygon_offset_clamp")) {
        // The EXT function takes the same arguments under a suffixed name, so both share one
        // pointer. It stays null when the driver has neither extension nor version 4.6.
        caps.polygonOffsetClamp = gpu->context_->procAddress("glPolygonOffsetClampEXT");
    }
    caps.software = GPUOptions::isSoftwareRenderer(caps.renderer);
    // An explicit unifiedMemory option is final and skips the path choice below, including its
    // check for 4 samples.
    gpu->unifiedMemory_ = options.unifiedMemory.value_or(false);
    if (!options.unifiedMemory) {
        // The path given in the options goes before the process-wide one.
        switch (options.path.value_or(GPUOptions::processPath())) {
        case CompositionPath::flat: gpu->unifiedMemory_ = false; break;
        // Asking for the deep path does not force it: a device with at most 2 samples still gets
        // the flat one. Unlike the automatic choice, it does accept a software renderer.
        case CompositionPath::deep: gpu->unifiedMemory_ = caps.maxSamples >= 4; break;
        case CompositionPath::automatic:
            gpu->unifiedMemory_ = caps.maxSamples >= 4 && !caps.software;
            // A software rasteriser pays for every vertex of the 4-sample path with live blades on the processor:
            // it costs four times a flat frame and most of the machine's cores.
            if (caps.software && caps.maxSamples >= 4) {
                // Static, so the message appears once per process however many GPUs are made, and
                // call_once keeps that true when two are made on different threads.
                static std::once_flag said;
                std::call_once(said, [&] {
                    platform::logInfo("render", "OpenGL renders in software (" + caps.renderer +
                                                    "): the meadow is composed on the flat path, without live "
                                                    "blades");
                });
            }
            break;
        }
    }

    prepareContext();
    // Left to the end because the queue needs a pointer to the GPU, which does not exist inside
    // the constructor.
    gpu->queue_ = std::make_unique<CommandQueue>(gpu, "main");
    return gpu;
}

// These settings belong to a context and are not shared within a share group, which is why each
// context needs its own call.
void GPU::prepareContext() {
    // Both conventions are set together: the upper-left origin makes clip y = +1 the first row of
    // a texture, and depth keeps the range 0 to 1 instead of GL's default of -1 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Triangles that run clockwise as seen face the viewer, as the scene's meshes are wound.
    glFrontFace(GL_CW);
    // Makes GL encode linear shader output when the target has an sRGB format; other formats are
    // written as they are. presentToFramebuffer switches it off for its copy and on again.
    glEnable(GL_FRAMEBUFFER_SRGB);
    // Dithering is on by default in GL and may alter the written values.
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // GL pads rows to multiples of 4 bytes by default: a row of 5 one-byte pixels would take 8
    // bytes. With 1, rows are tightly packed for uploads and read-backs.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Unset, empty and exactly "0" leave debug output off; any other value turns it on.
    if (const char* debug = std::getenv("FERNLOW_GL_DEBUG"); debug && *debug && std::strcmp(debug, "0") != 0) {
        glEnable(GL_DEBUG_OUTPUT);
        // Messages then arrive inside the GL call that caused them and on its thread, so a
        // breakpoint in the callback shows the caller.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(printDebugMessage, nullptr);
    }
}

void GPU::releaseBindings() {
    // Buffers and texture units are cleared over the same range of indices; whatever is bound at 2
    // * stageSlots or above stays bound.
    const int slots = 2 * Bindings::stageSlots;
    for (int i = 0; i < slots; ++i) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), 0);
        glBindTextureUnit(static_cast<GLuint>(i), 0);
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    // The indirect draw buffer has a binding point of its own, which the indexed loop does not
    // reach.
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

const ShaderSource& GPU::function(std::string_view name) const {
    const ShaderSource* source = library_->find(name);
    if (!source) platform::fatal("Missing shader function " + std::string(name));
    return *source;
}

// Only the lower bound is adjusted. A size above the device's limit is not clamped: makeTexture
// returns null for it and the program stops.
std::shared_ptr<Texture> GPU::texture(PixelFormat format, int width, int height, TextureUsage usage,
                                      std::string_view label, StorageMode storage) const {
    TextureDescriptor descriptor;
    descriptor.format = format;
    descriptor.width = std::max(width, 1);
    descriptor.height = std::max(height, 1);
    descriptor.usage = usage;
    descriptor.storage = storage;
    descriptor.label = std::string(label);
    std::shared_ptr<Texture> made = makeTexture(descriptor);
    if (!made) platform::fatal("Texture allocation failed: " + std::string(label));
    return made;
}

// Checks the descriptor against the recorded limits before any GL object exists, then allocates
// immutable storage, whose size and format can no longer change.
std::shared_ptr<Texture> GPU::makeTexture(const TextureDescriptor& descriptor) const {
    const PixelFormatInfo& info = pixelFormatInfo(descriptor.format);
    const bool multisample = descriptor.type == TextureType::texture2DMultisample;
    if (descriptor.width < 1 || descriptor.height < 1 || descriptor.width > capabilities_.maxTextureSize ||
        descriptor.height > capabilities_.maxTextureSize) {
        return nullptr;
    }
    if (descriptor.mipLevels < 1 ||
        descriptor.mipLevels > TextureDescriptor::fullMipCount(descriptor.width, descriptor.height)) {
        return nullptr;
    }
    // A multisampled texture has exactly one level and 2 to maxSamples samples; an ordinary one
    // must say exactly 1 sample. With a limit of 4, a multisampled request for 4 passes, while 1
    // and 8 are refused.
    if (multisample ? (descriptor.mipLevels != 1 || descriptor.sampleCount < 2 ||
                       descriptor.sampleCount > capabilities_.maxSamples)
                    : descriptor.sampleCount != 1) {
        return nullptr;
    }

    // Errors left over from earlier calls would otherwise be taken for a failure of this
    // allocation.
    clearGlErrors();
    GLuint id = 0;
    glCreateTextures(multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, 1, &id);
    if (multisample) {
        glTextureStorage2DMultisample(id, descriptor.sampleCount, info.internalFormat, descriptor.width,
                                      descriptor.height, GL_TRUE);
    } else {
        glTextureStorage2D(id, descriptor.mipLevels, info.internalFormat, descriptor.width, descriptor.height);
    }
    // Running out of memory shows up only as a GL error, since the name itself was already
    // created. Deleting the name 0 is harmless, so both cases share this path.
    if (id == 0 || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return nullptr;
    }
    render::label(GL_TEXTURE, id, descriptor.label);
    std::shared_ptr<Texture> texture(new Texture(id, descriptor));
    GpuMemoryLedger::add(texture.get(), GpuMemoryLedger::Kind::texture, descriptor.label,
                         Texture::storageBytes(descriptor));
    // A new GL texture repeats at its edges and expects mip levels when minified; textures made
    // here start out with linear filtering and clamped edges instead.
    texture->setSampling(Texture::Filter::linear, Texture::Wrap::clampToEdge);
    return texture;
}

// The zeros are really uploaded, because GL leaves storage created without data undefined. For the
// length of the call this takes the same amount of processor memory again.
std::shared_ptr<Buffer> GPU::makeBuffer(std::size_t length, StorageMode storage, std::string_view label) const {
    if (length == 0) return nullptr;
    std::vector<std::uint8_t> zeros(length, 0);
    return makeBuffer(zeros, storage, label);
}

std::shared_ptr<Buffer> GPU::makeBuffer(std::span<const std::uint8_t> bytes, StorageMode storage,
                                        std::string_view label) const {
    if (bytes.empty()) return nullptr;
    // Shared and managed buffers are mapped once and stay mapped, so the processor writes to them
    // directly. Coherent mapping makes writes visible without a flush, but does not order them
    // against the GPU: the caller must wait before overwriting what is still being read.
    const bool mapped = storage == StorageMode::shared || storage == StorageMode::managed;
    // An unmapped buffer gets GL_DYNAMIC_STORAGE_BIT, without which GL would refuse later updates
    // through glNamedBufferSubData.
    const GLbitfield flags = mapped ? GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT
                                    : GL_DYNAMIC_STORAGE_BIT;
    clearGlErrors();
    GLuint id = 0;
    glCreateBuffers(1, &id);
    glNamedBufferStorage(id, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), flags);
    if (id == 0 || glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &id);
        return nullptr;
    }
    void* contents = nullptr;
    if (mapped) {
        // The access bits must be among those the storage was created with, so this list and the
        // one in flags have to change together.
        contents = glMapNamedBufferRange(id, 0, static_cast<GLsizeiptr>(bytes.size()),
                                         GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT |
                                             GL_MAP_COHERENT_BIT);
        if (!contents) {
            glDeleteBuffers(1, &id);
            return nullptr;
        }
    }
    // The parameter label hides the helper of the same name, hence the qualification.
    render::label(GL_BUFFER, id, label);
    std::shared_ptr<Buffer> buffer(new Buffer(id, bytes.size(), storage, std::string(label), contents));
    GpuMemoryLedger::add(buffer.get(), GpuMemoryLedger::Kind::buffer, label, bytes.size());
    return buffer;
}

// Looks in the cache, compiles without the lock, then stores the result. A shader that fails to
// compile is not cached, so the next request tries again.
Result<unsigned> GPU::compiledStage(const ShaderSource& source) const {
    {
        std::lock_guard lock(mutex_);
        if (auto at = stages_.find(source.name); at != stages_.end()) return at->second;
    }
    GLuint shader = glCreateShader(shaderType(source.stage));
    const char* text = source.text;
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        std::string log = infoLog(shader, false);
        glDeleteShader(shader);
        return Error(std::string("shader function ") + source.name + " does not compile (source numbers: " +
                     source.files + "): " + log);
    }
    label(GL_SHADER, shader, source.name);
    std::lock_guard lock(mutex_);
    auto [at, fresh] = stages_.emplace(source.name, shader);
    // Another thread may have compiled the same function in the meantime. The first entry wins,
    // and this duplicate is deleted so that callers share one shader.
    if (!fresh) glDeleteShader(shader);
    return at->second;
}

Result<std::shared_ptr<const GlProgram>> GPU::linked(const std::vector<const ShaderSource*>& stages,
                                                     const std::string& programLabel) const {
    // The key is both function names and the label; a single stage leaves the second name empty.
    // Pipelines that differ only in formats or other state share one program, while a different
    // label gets its own, as the program carries it. The list of stages must not be empty.
    auto key = std::make_tuple(std::string(stages[0]->name), std::string(stages.size() > 1 ? stages[1]->name : ""),
                               programLabel);
    {
        // The lock ends with this block because compiledStage takes the same mutex, which is not
        // recursive. An entry whose program has died is passed over, linked again and replaced
        // below.
        std::lock_guard lock(mutex_);
        if (auto at = programs_.find(key); at != programs_.end()) {
            if (auto program = at->second.lock()) return program;
        }
    }
    std::vector<GLuint> shaders;
    for (const ShaderSource* stage : stages) {
        auto shader = compiledStage(*stage);
        if (!shader) return shader.error();
        shaders.push_back(shader.value());
    }
    GLuint program = glCreateProgram();
    for (GLuint shader : shaders) glAttachShader(program, shader);
    glLinkProgram(program);
    // An attached shader would outlive its deletion until the program goes too; detaching leaves
    // the stage cache as its only holder. The linked program no longer needs it.
    for (GLuint shader : shaders) glDetachShader(program, shader);
    GLint linkedOk = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linkedOk);
    if (!linkedOk) {
        std::string log = infoLog(program, true);
        glDeleteProgram(program);
        std::string names;
        for (const ShaderSource* stage : stages) names += (names.empty() ? "" : " + ") + std::string(stage->name);
        return Error("pipeline \"" + programLabel + "\" does not link (" + names + "): " + log);
    }
    label(GL_PROGRAM, program, programLabel);
    auto made = std::make_shared<const GlProgram>(program);
    std::lock_guard lock(mutex_);
    // If two threads linked the same program at once, the later one takes the entry; the earlier
    // stays valid for whoever holds it.
    programs_[key] = made;
    return std::shared_ptr<const GlProgram>(made);
}

// Checks the description before linking, so a wrong stage, sample count or attachment format is
// reported without compiling anything.
Result<std::shared_ptr<RenderPipeline>> GPU::makeRenderPipeline(const RenderPipelineDescriptor& descriptor) const {
    const std::string pipelineLabel = descriptor.effectiveLabel();
    const ShaderSource& vertex = function(descriptor.vertexFunction);
    if (vertex.stage != ShaderStage::vertex) {
        return Error("pipeline \"" + pipelineLabel + "\": " + vertex.name + " is not a vertex function");
    }
    std::vector<const ShaderSource*> stages = {&vertex};
    // Without a fragment function the vertex stage is linked alone.
    if (!descriptor.fragmentFunction.empty()) {
        const ShaderSource& fragment = function(descriptor.fragmentFunction);
        if (fragment.stage != ShaderStage::fragment) {
            return Error("pipeline \"" + pipelineLabel + "\": " + fragment.name + " is not a fragment function");
        }
        stages.push_back(&fragment);
    }
    const int samples = descriptor.sampleCount;
    // The bit test admits powers of two only: 4 & 3 is 0 and passes, 6 & 5 is 4 and is refused. A
    // count of 1 passes whatever maxSamples says.
    if (samples < 1 || (samples > 1 && samples > capabilities_.maxSamples) || (samples & (samples - 1)) != 0) {
        return Error("pipeline \"" + pipelineLabel + "\": the device cannot render " + std::to_string(samples) +
                     " samples");
    }
    for (const ColorAttachmentFormat& attachment : descriptor.colorAttachments) {
        if (pixelFormatInfo(attachment.format).depth) {
            return Error("pipeline \"" + pipelineLabel + "\": a colour attachment has a depth format");
        }
    }
    if (descriptor.depthFormat && !pixelFormatInfo(*descriptor.depthFormat).depth) {
        return Error("pipeline \"" + pipelineLabel + "\": the depth attachment has a colour format");
    }
    if (descriptor.colorAttachments.empty() && !descriptor.depthFormat) {
        return Error("pipeline \"" + pipelineLabel + "\" has no attachment to write");
    }
    auto program = linked(stages, pipelineLabel);
    if (!program) return program.error();
    // The location is -1 when the linked program has no active uniform of that name; this is not
    // treated as an error.
    GLint baseInstance = glGetUniformLocation(program.value()->id(), "baseInstance");
    return std::shared_ptr<RenderPipeline>(new RenderPipeline(descriptor, program.value(), baseInstance));
}

Result<std::shared_ptr<ComputePipeline>> GPU::makeComputePipeline(std::string_view functionName,
                                                                  std::string_view pipelineLabel) const {
    const ShaderSource& compute = function(functionName);
    // An empty label falls back to the function's name, which then also becomes part of the key in
    // the program cache.
    std::string label = pipelineLabel.empty() ? std::string(functionName) : std::string(pipelineLabel);
    if (compute.stage != ShaderStage::compute) {
        return Error("pipeline \"" + label + "\": " + compute.name + " is not a compute function");
    }
    auto program = linked({&compute}, label);
    if (!program) return program.error();
    // Filled with the group size declared in the shader; only the width is handed on to the
    // pipeline.
    GLint size[3] = {1, 1, 1};
    glGetProgramiv(program.value()->id(), GL_COMPUTE_WORK_GROUP_SIZE, size);
    return std::shared_ptr<ComputePipeline>(new ComputePipeline(label, program.value(), std::max(size[0], 1)));
}

// The queue gets a weak pointer, so holding a queue is no way to keep the GPU alive.
std::shared_ptr<CommandQueue> GPU::makeCommandQueue(std::string queueLabel) const {
    return std::make_shared<CommandQueue>(weak_from_this(), std::move(queueLabel));
}

// The list shares ownership, so a committed buffer stays alive after its caller lets go, until
// untrack or the destructor removes it.
void GPU::track(std::shared_ptr<CommandBuffer> buffer) const {
    std::lock_guard lock(mutex_);
    inFlight_.push_back(std::move(buffer));
}

void GPU::untrack(const CommandBuffer* buffer) const {
    std::lock_guard lock(mutex_);
    std::erase_if(inFlight_, [&](const std::shared_ptr<CommandBuffer>& held) { return held.get() == buffer; });
}

int GPU::pollCompletions() const {
    std::vector<std::shared_ptr<CommandBuffer>> pending;
    {
        std::lock_guard lock(mutex_);
        // Walks a copy, so track and untrack may change the list meanwhile. Work committed by a
        // handler waits for the next call.
        pending = inFlight_;
    }
    // Handlers may commit further work, so none runs under the lock; buffers finish in the order they were
    // committed, and the first unfinished one ends the walk.
    int finished = 0;
    // With three buffers pending and the second unfinished, the result is 1, and the third is not
    // even asked.
    for (const auto& buffer : pending) {
        if (!buffer->poll()) break;
        ++finished;
    }
    return finished;
}

// Uses a temporary framebuffer on each call, because framebuffer objects are not shared between
// contexts and this may run in a window's own.
void GPU::presentToFramebuffer(const Texture& texture, unsigned framebuffer, int width, int height) const {
    if (texture.sampleCount() != 1) platform::fatal("a multisampled texture cannot be presented");
    GLuint read = 0;
    glCreateFramebuffers(1, &read);
    glNamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, texture.id(), 0);
    glNamedFramebufferReadBuffer(read, GL_COLOR_ATTACHMENT0);
    // The bytes are already encoded for display: copy them as they are, with no sRGB conversion on either side.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // A scissor left over from drawing would cut the blit. It is not turned on again afterwards,
    // so the caller finds it off.
    glDisable(GL_SCISSOR_TEST);
    const bool sameSize = texture.width() == width && texture.height() == height;
    // The target's y range runs from height down to 0, which flips the picture: with a height of
    // 600, the texture's row 0 lands in row 599, the top of the window. Differing sizes are
    // stretched to fill the target, without keeping the aspect ratio, and only then filtered
    // linearly.
    glBlitNamedFramebuffer(read, framebuffer, 0, 0, texture.width(), texture.height(), 0, height, width, 0,
                           GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glDeleteFramebuffers(1, &read);
}

} // namespace fernlow::render
