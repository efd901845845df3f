#pragma once

#include "App/Welcome/NuzzlePreview.h"
#include "App/Welcome/WelcomeFlow.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace fernlow::app {

// The other application the program can start as: one window with the friends demo of the welcome flow staged as
// the two-person pair preview, and a bar to nuzzle, try a reply and switch between the golden meadow and first
// snow. Nothing of the program itself starts: no desktop meadow, no tray icon, no shared pasture. Closing the window
// or Ctrl+Q ends the program.
class NuzzlePreviewDelegate {
public:
    NuzzlePreviewDelegate();
    ~NuzzlePreviewDelegate();

    void applicationDidFinishLaunching();

    QWidget* window() const;
    WelcomeFlow* flow() const { return flow_.get(); }
    NuzzlePreview* preview() const { return preview_; }
    // How the preview ends the program; quitting the application unless a test says otherwise.
    std::function<void()> terminate;

private:
    class Window;

    std::unique_ptr<WelcomeFlow> flow_;
    std::unique_ptr<Window> window_;
    NuzzlePreview* preview_ = nullptr;
};

} // namespace fernlow::app
