#pragma once

#include <optional>
#include <string_view>

namespace fernlow::render {

class ShaderLibrary;

// Which composition path a context's compositor may take: the 4-sample deep path with live blades, or the flat
// single-sample path without them.
enum class CompositionPath { automatic, flat, deep };

// How a GPU context is made.
struct GPUOptions {
    // Whether the device counts as having unified memory, which decides whether the compositor builds its
    // multisampled path. Unset: the composition path decides.
    std::optional<bool> unifiedMemory;
    // Unset: the process's choice (processPath()). Automatic means yes when the context can render 4 samples into
    // colour and depth textures and does not rasterise in software.
    std::optional<CompositionPath> path;
    // Replaces the built-in shader library (tests).
    const ShaderLibrary* library = nullptr;

    // The path of every context that names none: set once at start-up from the command line, else read from
    // FERNLOW_RENDER_PATH ("flat", "deep"; anything else is automatic).
    static CompositionPath processPath();
    static void setProcessPath(CompositionPath path);
    // "flat", "deep" or "auto"; nothing for any other word.
    static std::optional<CompositionPath> parsePath(std::string_view word);
    // Whether a GL renderer string names one of Mesa's software rasterisers (llvmpipe, softpipe, swrast), on which
    // a frame costs what its vertex work costs, whatever its size.
    static bool isSoftwareRenderer(std::string_view renderer);
};

} // namespace fernlow::render
