#pragma once

#include "App/PlaceholderWindow.h"

#include <memory>

namespace fernlow::app {

// The other application the program can start as: a stand-alone preview of two sheep nuzzling. Not built yet: its
// window says so, and closing it ends the program.
class NuzzlePreviewDelegate {
public:
    NuzzlePreviewDelegate();
    ~NuzzlePreviewDelegate();

    void applicationDidFinishLaunching();

private:
    std::unique_ptr<PlaceholderWindow> window_;
};

} // namespace fernlow::app
