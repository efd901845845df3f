#include "RenderTheme/ThemeRender.h"

#include <cstdio>
#include <string>
#include <vector>

// fernlow-render-theme: draws the meadow of any theme at any size into PNG files, headless, so that a look can be
// judged on a machine without a desktop (a build server, a remote shell).
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& a : arguments) {
        if (a == "-h" || a == "--help") {
            std::fputs(fernlow::tools::ThemeRenderOptions::usage().c_str(), stdout);
            return 0;
        }
    }
    auto options = fernlow::tools::ThemeRenderOptions::parse(arguments);
    if (!options) {
        std::fprintf(stderr, "fernlow-render-theme: %s\n%s", options.error().message.c_str(),
                     fernlow::tools::ThemeRenderOptions::usage().c_str());
        return 2;
    }
    auto rendered = fernlow::tools::renderThemes(options.value());
    if (!rendered) {
        std::fprintf(stderr, "fernlow-render-theme: %s\n", rendered.error().message.c_str());
        return 1;
    }
    for (const auto& r : rendered.value()) {
        std::printf("%s: %s (baked in %.1f s)\n", r.theme.c_str(), r.frame.c_str(), r.bakeSeconds);
    }
    return 0;
}
