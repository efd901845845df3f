#pragma once

#include "App/PlaceholderWindow.h"
#include "App/WelcomeFlow.h"
#include "Render/GPU.h"
#include "Scene/Base/SheepLook.h"
#include "Scene/Base/Theme.h"

#include <functional>
#include <memory>

namespace fernlow::app {

// The window of the first-run flow, or of dressing the sheep again. Its pages are not built yet: it says so, and
// its one button finishes the flow with the look and scene it started from, so that the program can be used.
class WelcomeWindow {
public:
    WelcomeWindow(std::shared_ptr<const render::GPU> gpu, const scene::SheepLook& look, const scene::Theme& theme,
                  bool dressOnly);
    ~WelcomeWindow();
    WelcomeWindow(const WelcomeWindow&) = delete;
    WelcomeWindow& operator=(const WelcomeWindow&) = delete;

    // Brings the window forward, restoring it when minimised.
    void show();
    void close();
    QWidget& window() const { return *window_; }
    bool dressOnly() const { return dressOnly_; }

    // Called while the window closes.
    std::function<void()> onClose;
    // Called with what the user chose when the flow ends.
    std::function<void(const WelcomeFlow&)> onFinish;

private:
    std::shared_ptr<const render::GPU> gpu_;
    scene::SheepLook look_;
    scene::Theme theme_;
    bool dressOnly_;
    std::unique_ptr<PlaceholderWindow> window_;
};

} // namespace fernlow::app
