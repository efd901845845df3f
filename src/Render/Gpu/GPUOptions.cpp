/*
 * Settles which composition path the process uses and recognises software renderers by name; both
 * kinds of text match work on lower-cased copies, so case does not matter.
 */
#include "Render/Gpu/GPUOptions.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>

namespace fernlow::render {

namespace {

// -1: not chosen yet; otherwise a CompositionPath.
std::atomic<int> chosenPath{-1};

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

std::optional<CompositionPath> GPUOptions::parsePath(std::string_view word) {
    const std::string w = lower(word);
    if (w == "flat") return CompositionPath::flat;
    if (w == "deep") return CompositionPath::deep;
    if (w == "auto" || w == "automatic") return CompositionPath::automatic;
    return std::nullopt;
}

CompositionPath GPUOptions::processPath() {
    const int chosen = chosenPath.load();
    // Storing automatic counts as a choice too: its value 0 passes this test, so the environment
    // is no longer read.
    if (chosen >= 0) return static_cast<CompositionPath>(chosen);
    const char* variable = std::getenv("FERNLOW_RENDER_PATH");
    // getenv gives null for an unset variable, and a string_view cannot be built from null.
    return parsePath(variable ? variable : "").value_or(CompositionPath::automatic);
}

void GPUOptions::setProcessPath(CompositionPath path) { chosenPath.store(static_cast<int>(path)); }

bool GPUOptions::isSoftwareRenderer(std::string_view renderer) {
    const std::string r = lower(renderer);
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
           r.find("swrast") != std::string::npos;
}

} // namespace fernlow::render
